#pragma once

#include <atomic>

class Shader;

// The sky box drawn for the current view into a window-sized colour texture of its own, which
// the lighting pass shows wherever nothing else was drawn.
class SkyBoxGBuffer {
public:
    // Brings up the texture library (the sky cube maps and their schedule) as well.
    SkyBoxGBuffer();
    ~SkyBoxGBuffer();
    SkyBoxGBuffer(const SkyBoxGBuffer&) = delete;
    SkyBoxGBuffer& operator=(const SkyBoxGBuffer&) = delete;

    // Re-creates the target at the current window size.
    void resize();
    // Sky box pass for the cube map of the current world time; returns with framebuffer 0 bound.
    void render();

    Shader* shader = nullptr;
    std::atomic<bool> shaderChanged{false}; // any file of the sky program was saved
    unsigned int vao = 0;
    unsigned int vbo = 0;
    unsigned int colorTexture = 0;
    unsigned int fbo = 0;
};
