#pragma once

#include <glm/glm.hpp>

#include <atomic>

class Shader;

// The scene's geometry buffer (window-sized: position, normal, albedo, depth) and the
// environment target (1024 x 1024), which receives the scene seen from the directional light.
class GBuffer {
public:
    static constexpr int environmentSize = 1024;

    GBuffer();
    ~GBuffer();
    GBuffer(const GBuffer&) = delete;
    GBuffer& operator=(const GBuffer&) = delete;

    // Re-creates the window-sized target at the current window size.
    void resize();
    // Geometry pass; returns with framebuffer 0 bound.
    void render();
    // Environment pass; returns with framebuffer 0 bound, the window viewport and the default
    // framebuffer cleared.
    void renderEnvironment();

    unsigned int fbo = 0;
    unsigned int gPosition = 0;
    unsigned int gNormal = 0;
    unsigned int gAlbedo = 0;
    unsigned int envFBO = 0;
    unsigned int gEnvironment = 0;
    unsigned int rboDepth = 0;
    unsigned int envDepth = 0;
    std::atomic<bool> shaderChanged{false};
    std::atomic<bool> envShaderChanged{false};
    Shader* shader = nullptr;
    Shader* envShader = nullptr;

private:
    void createEnvironmentTarget();

    // The environment texels the last pass may have drawn on (x and y from, x and y to,
    // exclusive): the pass clears them and those it draws on now, which leaves the clear value
    // everywhere else. At first the whole target, whose texels start undefined.
    glm::ivec4 environmentDrawn{0, 0, environmentSize, environmentSize};
};
