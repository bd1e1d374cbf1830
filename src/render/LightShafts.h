#pragma once

class Quad;
class Shader;

// The light shafts seen under the water, gathered by the lighting pass before it draws, at a
// quarter of the window's size: they change slowly across the screen. Each texel holds the
// light gathered along its ray up to four distances (shafts.frag), so the lighting pass takes
// the value at its own pixel's distance and edges in depth stay sharp.
class LightShafts {
public:
    // Builds the program "assets/shaders/main.vert" / "assets/shaders/shafts.frag"; throws when
    // it does not build. Its owner follows `shader->sources` and rebuilds it with its own.
    LightShafts();
    ~LightShafts();
    LightShafts(const LightShafts&) = delete;
    LightShafts& operator=(const LightShafts&) = delete;

    // Re-creates the target for the window size.
    void resize();
    // Gathers the shafts from `caustics` for the current camera; returns with framebuffer 0
    // bound, the window's viewport and blending as it found it.
    void render(unsigned int caustics, Quad* quad);
    // The target's size for a window size: a quarter, rounded up, so every pixel has a texel.
    static int reducedSize(int size);

    Shader* shader = nullptr;
    unsigned int texture = 0;
    unsigned int fbo = 0;
};
