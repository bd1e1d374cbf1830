/*
 * Computes repeatable noise with no stored state: a hash gives each lattice corner a value,
 * periodic blends the four corners around a point, and fractal adds up several such layers. Corner
 * indices are wrapped before hashing, which is what makes the result repeat.
 */
#include "Noise.h"

#include <algorithm>
#include <cmath>

float Noise::hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    // Unsigned arithmetic makes overflow wrap in a defined way, for negative coordinates as well.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // The upper 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, still
    // below 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float Noise::periodic(float u, float v, int cells, std::uint32_t seed)
{
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const auto wrap = [cells](float cell) {
        // The remainder keeps the sign of its left side: with 4 cells, cell -1 gives -1 and is
        // moved to 3, while cell 4 gives 0, so the far edge meets the near one.
        const int i = static_cast<int>(cell) % cells;
        return i < 0 ? i + cells : i;
    };
    const int x0 = wrap(fx), x1 = wrap(fx + 1.0f);
    const int y0 = wrap(fy), y1 = wrap(fy + 1.0f);
    // Quintic fade: continuous slope across cell borders, so normal maps show no grid.
    const auto fade = [](float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
    const float tx = fade(x - fx);
    const float ty = fade(y - fy);
    const float top = hash(x0, y0, seed) + (hash(x1, y0, seed) - hash(x0, y0, seed)) * tx;
    const float bottom = hash(x0, y1, seed) + (hash(x1, y1, seed) - hash(x0, y1, seed)) * tx;
    return top + (bottom - top) * ty;
}

float Noise::smoothstep(float edge0, float edge1, float x)
{
    // The edges must differ. For edges 0.2 and 0.8, x = 0.35 gives t = 0.25 and a result of about
    // 0.156.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float Noise::fractal(float u, float v, int cells, int octaves, std::uint32_t seed)
{
    float sum = 0.0f;
    float weight = 1.0f;
    float totalWeight = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += weight * periodic(u, v, cells << octave, seed + static_cast<std::uint32_t>(octave) * 101u);
        totalWeight += weight;
        weight *= 0.5f;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75, and dividing by that restores the range. At least
    // one octave is needed, or this is 0 / 0.
    return sum / totalWeight;
}
