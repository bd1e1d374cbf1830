#pragma once

#include <glm/glm.hpp>

#include <atomic>
#include <vector>

class Shader;

// Omnidirectional shadow map of one point light: the six faces of a depth cube map are one
// layered target, filled in a single draw of the scene whose geometry stage sends each
// primitive to every face with that face's matrix.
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

    // projection x view for the six faces around `lightPos`, in GL cube-face order (+X, -X, +Y,
    // -Y, +Z, -Z).
    static std::vector<glm::mat4> faceTransforms(glm::vec3 lightPos, const glm::mat4& projection);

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
};
