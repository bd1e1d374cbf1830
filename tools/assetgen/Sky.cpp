/*
 * Paints the day and night skies as functions from a unit direction to a colour and saves each as
 * six cube faces. For each face a worker thread turns pixels into directions, averages the colour
 * over several sub-samples, then dithers and rounds to bytes; the calling thread writes the JPEGs
 * once the workers are joined. Clouds, stars, haze and moon markings come from a seeded integer
 * hash, not from a random generator with state. The result therefore depends only on the
 * direction, whatever order the threads run in.
 */
#include "Sky.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Indexed by the face number that Sky::direction takes, so the order must stay +X, -X, +Y, -Y, +Z,
// -Z.
const std::array<const char*, 6> faceNames{"right", "left", "top", "bottom", "front", "back"};

// Folds the three coordinates into the seed one after another. Unsigned arithmetic wraps, so
// negative cells and overflow are well defined.
std::uint32_t hash(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed)
{
    std::uint32_t h = seed;
    for (std::uint32_t v : {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(z)}) {
        h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
    }
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
// and 1 is never reached.
float unit(std::uint32_t h) { return static_cast<float>(h >> 8) / 16777216.0f; }

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Blends hashed values at the eight corners of the unit cell around p. Neighbouring cells hash the
// same shared corners, so the noise is continuous. Taking floor rather than truncating keeps this
// true below zero: -0.3 lies in cell -1 at fraction 0.7.
float valueNoise(const glm::vec3& p, std::uint32_t seed)
{
    const glm::vec3 cell = glm::floor(p);
    const glm::vec3 f = p - cell;
    const glm::vec3 w(smooth(f.x), smooth(f.y), smooth(f.z));
    const auto c = glm::ivec3(cell);
    float corner[2][2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                corner[i][j][k] = unit(hash(c.x + i, c.y + j, c.z + k, seed));
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const float x00 = lerp(corner[0][0][0], corner[1][0][0], w.x), x10 = lerp(corner[0][1][0], corner[1][1][0], w.x);
    const float x01 = lerp(corner[0][0][1], corner[1][0][1], w.x), x11 = lerp(corner[0][1][1], corner[1][1][1], w.x);
    return lerp(lerp(x00, x10, w.y), lerp(x01, x11, w.y), w.z);
}

// Fractal sum of value noise, in [0, 1].
float fbm(glm::vec3 p, std::uint32_t seed, int octaves)
{
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    // Each octave has its own seed, so a call uses seed to seed + octaves - 1: the clouds take 11
    // to 16, the night haze 23 to 27 and the moon 37 to 40. Keep new seeds clear of these ranges.
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * valueNoise(p, seed + static_cast<std::uint32_t>(o));
        total += amplitude;
        p = p * 2.03f + glm::vec3(17.1f, 5.3f, 11.7f);
        amplitude *= 0.5f;
    }
    // Six octaves add up to a total of 0.984, so dividing restores the full range. At least one
    // octave is needed, or this is 0/0.
    return sum / total;
}

// The edges may be given in falling order to get a ramp from 1 down to 0, as the moon's rim does,
// but they must differ.
float smoothstep(float edge0, float edge1, float x)
{
    return smooth(std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f));
}

// Below the horizon both skies show the dim blue-green of deep water: the camera also looks at
// the sky from inside the pool.
glm::vec3 belowHorizon(float elevation, const glm::vec3& horizon, const glm::vec3& shallow, const glm::vec3& deep)
{
    // Elevation is negative here; the deep colour is reached at -2/3 and held below that.
    const glm::vec3 water = glm::mix(shallow, deep, std::pow(std::min(-elevation * 1.5f, 1.0f), 0.6f));
    return glm::mix(horizon, water, smoothstep(0.0f, 0.04f, -elevation));
}

// Stars sit at one jittered point in some of the cells of a 3D grid; the point is pushed onto
// the sphere so that every star is round, and neighbouring cells are searched because a star
// may spill over its cell's border.
glm::vec3 stars(const glm::vec3& dir)
{
    const float scale = 180.0f;
    const glm::vec3 p = dir * scale;
    const glm::ivec3 base(glm::floor(p));
    glm::vec3 light(0.0f);
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            for (int k = -1; k <= 1; ++k) {
                const glm::ivec3 c = base + glm::ivec3(i, j, k);
                const std::uint32_t h = hash(c.x, c.y, c.z, 0x51a7u);
                // About 0.8% of cells hold a star. The choice depends on the cell alone, so all
                // pixels near a star agree on it, even across a face border.
                if (unit(h) > 0.008f)
                    continue;
                const glm::vec3 jitter(unit(hash(c.x, c.y, c.z, 1u)), unit(hash(c.x, c.y, c.z, 2u)),
                                       unit(hash(c.x, c.y, c.z, 3u)));
                const glm::vec3 star = glm::normalize(glm::vec3(c) + jitter) * scale;
                const float d = glm::length(p - star);
                // Cubing makes bright stars rare: a hash value of 0.5 gives 0.125, hence a peak
                // brightness of 0.425 in a range of 0.25 to 1.65.
                const float magnitude = std::pow(unit(hash(c.x, c.y, c.z, 4u)), 3.0f);
                const float brightness = (0.25f + 1.4f * magnitude) * std::exp(-d * d / 0.16f);
                const float warmth = unit(hash(c.x, c.y, c.z, 5u));
                light += brightness * glm::mix(glm::vec3(0.75f, 0.85f, 1.0f), glm::vec3(1.0f, 0.9f, 0.75f), warmth);
            }
    return light;
}

// With dither in [0, 1), a level of 10.3 becomes 11 for about 30% of pixels and 10 for the rest,
// so the average survives rounding. The clamp must come before the cast, as converting an
// out-of-range float is undefined.
std::uint8_t toByte(float v, float dither)
{
    return static_cast<std::uint8_t>(std::clamp(std::floor(v * 255.0f + dither), 0.0f, 255.0f));
}

} // namespace

glm::vec3 Sky::direction(int face, float x, float y, int size)
{
    // Fractional x and y are accepted, which the sub-sampling relies on. For size 512, pixel 0
    // maps to -0.998 and pixel 511 to +0.998.
    const float sc = 2.0f * (x + 0.5f) / static_cast<float>(size) - 1.0f;
    const float tc = 2.0f * (y + 0.5f) / static_cast<float>(size) - 1.0f;
    // The cube-map face table of OpenGL: which direction each face's (s, t) looks along.
    switch (face) {
    case 0: return glm::normalize(glm::vec3(1.0f, -tc, -sc));
    case 1: return glm::normalize(glm::vec3(-1.0f, -tc, sc));
    case 2: return glm::normalize(glm::vec3(sc, 1.0f, tc));
    case 3: return glm::normalize(glm::vec3(sc, -1.0f, -tc));
    case 4: return glm::normalize(glm::vec3(sc, -tc, 1.0f));
    default: return glm::normalize(glm::vec3(-sc, -tc, -1.0f));
    }
}

// Layers go on from back to front: gradient, sun glow, sun disc, clouds. The direction must have
// unit length, since its y is used directly as the sine of the elevation.
glm::vec3 Sky::day(const glm::vec3& dir)
{
    const glm::vec3 horizon(0.78f, 0.86f, 0.94f);
    const float e = dir.y;
    if (e < 0.0f)
        return belowHorizon(e, horizon * 0.85f, glm::vec3(0.10f, 0.30f, 0.32f), glm::vec3(0.02f, 0.09f, 0.12f));

    // The early return above keeps e non-negative, without which this fractional power would be
    // NaN. An exponent below 1 packs the change near the horizon: e = 0.1 is already 35% of the
    // way to the zenith colour.
    glm::vec3 colour = glm::mix(horizon, glm::vec3(0.10f, 0.30f, 0.68f), std::pow(e, 0.45f));

    // The light shines down (0.01, -1, 0), so the sun stands just off the zenith.
    const glm::vec3 sun = glm::normalize(glm::vec3(-0.01f, 1.0f, 0.0f));
    const float toSun = std::max(glm::dot(dir, sun), 0.0f);
    colour += glm::vec3(1.0f, 0.92f, 0.75f) * (0.30f * std::pow(toSun, 6.0f) + 0.45f * std::pow(toSun, 90.0f));
    // These cosines make the disc solid within about 1.5 degrees of the sun's centre and gone by
    // 2.2.
    colour = glm::mix(colour, glm::vec3(1.0f, 0.99f, 0.95f), smoothstep(0.99925f, 0.99965f, toSun));

    // Clouds on an imagined layer above: flattening the direction by its height makes them
    // thin out and shrink towards the horizon.
    const glm::vec3 layer(dir.x / (e + 0.22f), 0.0f, dir.z / (e + 0.22f));
    const float density = fbm(layer * 0.9f + glm::vec3(3.0f, 0.5f * e, 7.0f), 11u, 6);
    // The second factor fades clouds out towards the horizon, where none remain at e = 0.
    const float cover = smoothstep(0.45f, 0.76f, density) * smoothstep(0.0f, 0.18f, e);
    const glm::vec3 cloud = glm::mix(glm::vec3(0.78f, 0.80f, 0.85f), glm::vec3(1.0f), 0.5f + 0.5f * toSun);
    return glm::mix(colour, cloud, cover * 0.85f);
}

// The moon is mixed in last so that its disc covers the stars and haze behind it.
glm::vec3 Sky::night(const glm::vec3& dir)
{
    const glm::vec3 horizon(0.05f, 0.07f, 0.13f);
    const float e = dir.y;
    if (e < 0.0f)
        return belowHorizon(e, horizon, glm::vec3(0.015f, 0.045f, 0.055f), glm::vec3(0.004f, 0.015f, 0.022f));

    glm::vec3 colour = glm::mix(horizon, glm::vec3(0.006f, 0.010f, 0.035f), std::pow(e, 0.6f));

    // A faint band of haze across the sky, brightest along one great circle.
    const glm::vec3 bandAxis = glm::normalize(glm::vec3(0.3f, 0.45f, -0.84f));
    // Zero on the great circle perpendicular to the axis, so the haze is strongest there and falls
    // off to both sides.
    const float across = glm::dot(dir, bandAxis);
    colour += glm::vec3(0.05f, 0.06f, 0.09f) * std::exp(-across * across / 0.02f) * fbm(dir * 6.0f, 23u, 5);

    const glm::vec3 moon = glm::normalize(glm::vec3(0.25f, 0.42f, 0.87f));
    const float toMoon = glm::dot(dir, moon);
    // Rounding can push the dot product slightly past 1, where acos would return NaN.
    const float angle = std::acos(std::clamp(toMoon, -1.0f, 1.0f));

    // Haze near the horizon and the moon's glare hide the faint stars.
    colour += stars(dir) * smoothstep(0.0f, 0.12f, e) * smoothstep(0.08f, 0.3f, angle);
    const float radius = 0.045f;
    colour += glm::vec3(0.55f, 0.62f, 0.75f) * (0.12f * std::pow(std::max(toMoon, 0.0f), 24.0f)
                                                + 0.35f * std::exp(-angle * angle / 0.006f));
    // The disc is about 0.09 radians wide, so a factor of 70 lays roughly six noise cells across
    // it.
    const float maria = fbm(dir * 70.0f, 37u, 4);
    const glm::vec3 surface = glm::vec3(0.93f, 0.93f, 0.88f) * (0.78f + 0.3f * smoothstep(0.35f, 0.65f, maria));
    return glm::mix(colour, surface, smoothstep(radius + 0.002f, radius - 0.002f, angle));
}

// Calls colour from six threads at once, so it must not change shared state. Cost grows with the
// square of samples: 2 means four evaluations per pixel.
void Sky::writeFaces(const std::filesystem::path& folder, const std::function<glm::vec3(const glm::vec3&)>& colour,
                     int samples)
{
    std::filesystem::create_directories(folder);
    // The array is complete before a thread starts and each worker touches only its own element,
    // so no lock is needed.
    std::array<std::vector<std::uint8_t>, 6> images;
    std::vector<std::thread> workers;
    for (int face = 0; face < 6; ++face) {
        // The face number is captured by value because the loop changes it while workers run; the
        // references stay valid because all workers are joined below.
        workers.emplace_back([&, face] {
            std::vector<std::uint8_t>& image = images[face];
            image.resize(static_cast<std::size_t>(faceSize) * faceSize * 3);
            for (int y = 0; y < faceSize; ++y)
                for (int x = 0; x < faceSize; ++x) {
                    glm::vec3 sum(0.0f);
                    for (int sy = 0; sy < samples; ++sy)
                        for (int sx = 0; sx < samples; ++sx) {
                            // Offsets are relative to the pixel centre: two samples give -0.25 and
                            // +0.25.
                            const float ox = (static_cast<float>(sx) + 0.5f) / static_cast<float>(samples) - 0.5f;
                            const float oy = (static_cast<float>(sy) + 0.5f) / static_cast<float>(samples) - 0.5f;
                            sum += colour(direction(face, static_cast<float>(x) + ox, static_cast<float>(y) + oy, faceSize));
                        }
                    const glm::vec3 c = sum / static_cast<float>(samples * samples);
                    // A fixed dither keeps the dark gradients from banding into steps.
                    const float dither = unit(hash(x, y, face, 77u));
                    std::uint8_t* px = &image[(static_cast<std::size_t>(y) * faceSize + x) * 3];
                    // One dither value serves all three channels, which avoids coloured speckle.
                    for (int ch = 0; ch < 3; ++ch)
                        px[ch] = toByte(c[ch], dither);
                }
        });
    }
    for (std::thread& w : workers)
        w.join();
    // Writing happens on the calling thread so that a failure can reach the caller; an exception
    // escaping a worker would terminate the program.
    for (int face = 0; face < 6; ++face) {
        const std::filesystem::path path = folder / (std::string(faceNames[face]) + ".jpeg");
        if (!stbi_write_jpg(path.string().c_str(), faceSize, faceSize, 3, images[face].data(), 90))
            throw std::runtime_error("cannot write " + path.string());
    }
}

void Sky::generate(const std::filesystem::path& assetsDir)
{
    writeFaces(assetsDir / "day", day, 2);
    writeFaces(assetsDir / "night", night, 2);
}
