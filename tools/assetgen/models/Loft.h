#pragma once

#include "MeshData.h"

#include <vector>

// One cross-section of a body that runs along z: an ellipse of the given half width (x) and half
// height (y) around (0, centreY, z). The lower half is squashed by `bellyScale`, for a flatter belly.
struct LoftSection {
    float z = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float centreY = 0.0f;
    float bellyScale = 1.0f;
};

class Loft {
public:
    // A body through the sections, first to last, with `segments` around each ring starting at
    // the top (+y) and turning towards +x. Texture coordinates: u runs from uStart at the first
    // section to uEnd at the last in proportion to z, v goes once around (0 and 1 on the top line).
    // A section of zero size closes the body to a point; the last section, when open, gets a flat cap.
    static MeshData build(const std::vector<LoftSection>& sections, int segments, float uStart, float uEnd);

    // The surface point of a section at angle phi (0 = top, pi / 2 = +x).
    static glm::vec3 ringPoint(const LoftSection& section, float phi);
};
