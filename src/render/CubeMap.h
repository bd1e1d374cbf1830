#pragma once

#include <glm/glm.hpp>

#include <array>
#include <atomic>
#include <vector>

class Shader;

// Omnidirectional shadow map of one point light: the six faces of a depth cube map are one
// layered target, filled in a single draw of the scene whose geometry stage sends each
// primitive to every face with that face's matrix.
//
// A software rasteriser runs the geometry stage on the drawing thread at several times the
// cost of the vertex stage, so where the driver lets the vertex stage pick the layer, the
// scene is drawn instead through the same vertex and fragment files without the geometry
// stage (`layeredShader`), each object once for each face its bounds reach (see
// World::DetailView::faces). Both fill the cube with the same depths.
//
// Clearing all six faces every frame is most of the pass in a software rasteriser, so one face
// is cleared a frame and each face keeps its content for `depthBands` frames: each of those
// frames draws the face into a depth range of its own, below every range drawn there since its
// clear. A texel that this frame did not reach therefore holds a value above this frame's range
// (an older frame's, or the clear's), which the depth test lets any fragment replace and the
// lighting reads as "nothing drawn". Each face's range is published in `faceDepthRanges`.
class CubeMap {
public:
    // The face size is 1024 x 1024 whatever `resolution` says.
    CubeMap(glm::vec3 lightPos, unsigned int resolution);
    ~CubeMap();
    CubeMap(const CubeMap&) = delete;
    CubeMap& operator=(const CubeMap&) = delete;

    // Renders the depth cube map; returns with framebuffer 0 bound, the window viewport and the
    // default framebuffer cleared.
    void render();

    // Hands a program that reads the cube (common/point_shadow.glsl) the faces' depth ranges.
    void setFaceDepthRanges(Shader* program) const;

    // projection x view for the six faces around `lightPos`, in GL cube-face order (+X, -X, +Y,
    // -Y, +Z, -Z).
    static std::vector<glm::mat4> faceTransforms(glm::vec3 lightPos, const glm::mat4& projection);

    // Frames a face keeps its content; one face is cleared a frame.
    static constexpr unsigned int depthBands = 6;
    // The face cleared at step `step` (0 <= step < depthBands) of the cycle.
    static int faceClearedAt(unsigned int step);
    // The window-depth range (near, far) that `face` is drawn into at step `step`.
    static glm::vec2 faceDepthRange(unsigned int step, int face);

    unsigned int depthCubemap = 0;
    unsigned int fbo = 0;
    unsigned int shadowWidth = 1024;
    unsigned int shadowHeight = 1024;
    std::atomic<bool> shaderChanged{false};
    glm::mat4 shadowProj{1.0f};
    glm::vec3 lightPos;
    std::vector<glm::mat4> shadowTransforms;
    float farPlane = 25.0f;
    Shader* shader = nullptr;
    // The vertex and fragment files alone, drawn when `facesInVertexStage` and the driver allow.
    Shader* layeredShader = nullptr;
    // False draws through the geometry stage even where the vertex stage could pick the face.
    bool facesInVertexStage = true;
    // True when this render draws through `layeredShader`.
    bool drawsLayered() const;
    // Per face, the window-depth range of the last render: a face's stored depth d is the face
    // projection's depth (d - x) / (y - x), and nothing was drawn there if that exceeds 1.
    std::array<glm::vec2, 6> faceDepthRanges{};
    // Where the clearing cycle stands; none before the first render, which clears every face.
    unsigned int step = 0;
    bool drawnOnce = false;
    unsigned int faceFbo = 0; // one face of the cube at a time, for its clear
};
