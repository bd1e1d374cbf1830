#pragma once

#include <cstdint>

// Value noise on an integer lattice that wraps, so textures built from it tile without seams.
// Hash based rather than drawn from a random generator: the same inputs give the same value on
// every run and in any evaluation order.
class Noise {
public:
    // A pseudo-random value in [0, 1) for one lattice point.
    static float hash(std::int32_t x, std::int32_t y, std::uint32_t seed);

    // Smoothly interpolated noise in [0, 1) at (u, v), with `cells` lattice cells per unit: the
    // result has period 1 in both u and v.
    static float periodic(float u, float v, int cells, std::uint32_t seed);

    // Sum of `octaves` layers, each with twice the cells and half the weight of the one before;
    // normalised to [0, 1) and still of period 1.
    static float fractal(float u, float v, int cells, int octaves, std::uint32_t seed);

    // Hermite step from 0 at edge0 to 1 at edge1, as in GLSL; the colour functions use it for soft borders.
    static float smoothstep(float edge0, float edge1, float x);
};
