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

    unsigned int fbo = 0;
    unsigned int gPosition = 0;
    unsigned int gNormal = 0;
    unsigned int gAlbedo = 0;
    unsigned int rboDepth = 0;
    std::atomic<bool> shaderChanged{false};
    Shader* shader = nullptr;
};
