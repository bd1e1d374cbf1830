#pragma once

#include <atomic>

class Shader;

// The sky box drawn for the current view into a window-sized colour texture of its own, which
// the lighting pass shows wherever nothing else was drawn. The frame draws it in the water's
// target, which holds the texture as its fourth attachment.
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
    // Drawn into `shared` (a target whose fourth colour attachment is `colorTexture`, cleared
    // already) when given and the program writes its colour at location 3, as skybox.frag
    // does; otherwise into the texture's own target.
    void render(unsigned int shared = 0);

    Shader* shader = nullptr;
    std::atomic<bool> shaderChanged{false}; // any file of the sky program was saved
    unsigned int vao = 0;
    unsigned int vbo = 0;
    unsigned int colorTexture = 0;
    unsigned int fbo = 0;
    // The program's one output is at location 3: it can draw into a shared target.
    bool writesFourthColour = false;

private:
    // Points the own target's draw buffers at the location the program writes.
    void routeOutput();
};
