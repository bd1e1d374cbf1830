#pragma once

#include <atomic>

class Shader;

// A geometry buffer of its own for the water surface and its pool, so that the lighting pass
// can shade the water apart from the rest of the scene.
class WaterGBuffer {
public:
    WaterGBuffer();
    ~WaterGBuffer();
    WaterGBuffer(const WaterGBuffer&) = delete;
    WaterGBuffer& operator=(const WaterGBuffer&) = delete;

    // Re-creates the target at the current window size.
    void resize();
    // Water geometry pass; returns with framebuffer 0 bound.
    void render();
    // Makes `texture` (window-sized) the target's fourth colour attachment, which the water
    // pass clears with the rest but never draws on: the sky pass draws there, in the same
    // target, since every change of target ends a batch of the rasteriser's work. Call again
    // after every resize of either; 0 leaves the target with its three.
    void shareTarget(unsigned int texture);

    unsigned int fbo = 0;
    unsigned int gPosition = 0;
    unsigned int gNormal = 0;
    unsigned int gAlbedo = 0;
    unsigned int rboDepth = 0;
    unsigned int sharedTexture = 0; // the fourth attachment, 0 for none
    std::atomic<bool> shaderChanged{false};
    Shader* shader = nullptr;
};
