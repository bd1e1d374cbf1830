#pragma once

#include "MeshData.h"

// The outline and placement of one fin: a thin two-sided blade whose leading edge starts at
// `root` and runs out along `spanDirection`. Along the span the leading edge curves back by up to
// `sweep` and the chord shrinks from `rootChord` to `tipChord`; both edges and the tip close to
// zero thickness. A sweep that grows faster than the chord shrinks gives a concave trailing edge,
// the crescent of a fast swimmer's tail.
struct FinShape {
    glm::vec3 root{0.0f};
    glm::vec3 spanDirection{0.0f, 1.0f, 0.0f};
    glm::vec3 chordDirection{0.0f, 0.0f, -1.0f}; // leading edge towards trailing edge
    float span = 1.0f;
    float rootChord = 1.0f;
    float tipChord = 0.1f;
    float sweep = 0.5f;
    float sweepPower = 1.5f; // above 1: the leading edge bows forward
    float chordPower = 1.0f;
    float thickness = 0.1f;  // at the root, at a third of the chord
    glm::vec2 uvOrigin{0.0f}; // texture rectangle: u runs along the chord, v along the span
    glm::vec2 uvSize{1.0f};
    // Where the face opposite cross(span, chord) takes its texture from: the underside of a
    // pectoral fin can be paler than its top.
    glm::vec2 uvOriginBack{0.0f};
};

class Fin {
public:
    // The blade as a closed surface except at the root, which is meant to sit inside the body.
    static MeshData build(const FinShape& shape, int spanSteps, int chordSteps);

    // A point on the blade's centre plane: t along the span, c along the chord, both in [0, 1].
    static glm::vec3 centrePoint(const FinShape& shape, float t, float c);
};
