#pragma once

// One simulation state texture of the water (RGBA32F): r height offset, g vertical velocity,
// b and a the x and z of the surface normal. Two of them are used as a ping-pong pair.
class WaterTexture {
public:
    unsigned int width;
    unsigned int height;
    unsigned int format; // internal format for image binding: GL_RGBA32F
    unsigned int textureID;

    // Creates the texture and clears it to a flat surface at rest (all zero).
    WaterTexture(unsigned int width, unsigned int height);
    // The GL texture is not deleted: the water lives until the process ends.
    ~WaterTexture() = default;

    void bind(unsigned int unit);
    void bindImage(int unit, unsigned int access);
};
