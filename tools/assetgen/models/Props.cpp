#include "Props.h"

#include "Image.h"
#include "Noise.h"
#include "ObjWriter.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;


} // namespace

MeshData Props::crateMesh()
{
    // A cube of side 2 around the origin; each face shows the whole texture.
    MeshData mesh;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {1.0f, -1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = sign;
            glm::vec3 right(0.0f), up(0.0f);
            right[(axis + 1) % 3] = 1.0f;
            up[(axis + 2) % 3] = 1.0f;
            const std::uint32_t first = static_cast<std::uint32_t>(mesh.vertexCount());
            for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
                const glm::vec3 p = normal + right * (corner.x * 2.0f - 1.0f) + up * (corner.y * 2.0f - 1.0f);
                mesh.addVertex(p, normal, glm::vec2(corner.x, 1.0f - corner.y));
            }
            mesh.addTriangle(first, first + 1, first + 2, normal);
            mesh.addTriangle(first, first + 2, first + 3, normal);
        }
    }
    return mesh;
}

MeshData Props::floorMesh()
{
    // One quad: the floor is flat and every attribute is linear across it, so a finer grid gives
    // the same pixels, while the software rasteriser pays for each triangle's set-up whatever
    // it covers (the 512 triangles of a 16 x 16 grid were a third of the geometry pass at small sizes).
    constexpr int kCells = 1;
    MeshData mesh;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            const float s = static_cast<float>(i) / kCells;
            const float t = static_cast<float>(j) / kCells;
            const glm::vec3 p((s * 2.0f - 1.0f) * kFloorHalfSize, 0.0f, (t * 2.0f - 1.0f) * kFloorHalfSize);
            mesh.addVertex(p, up, glm::vec2(s, t) * static_cast<float>(kFloorRepeats));
        }
    }
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const auto a = static_cast<std::uint32_t>(j * (kCells + 1) + i);
            const std::uint32_t c = a + kCells + 1;
            mesh.addTriangle(a, a + 1, c + 1, up);
            mesh.addTriangle(a, c + 1, c, up);
        }
    }
    return mesh;
}

MeshData Props::sphereMesh(int segments, int rings)
{
    // Radius 1; the seam and the poles repeat vertices so every vertex has one texture coordinate.
    MeshData mesh;
    for (int r = 0; r <= rings; ++r) {
        const float theta = std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float phi = kTwoPi * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            mesh.addVertex(n, n, glm::vec2(static_cast<float>(s) / static_cast<float>(segments),
                                           static_cast<float>(r) / static_cast<float>(rings)));
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint32_t>(r * (segments + 1) + s);
            const std::uint32_t c = a + static_cast<std::uint32_t>(segments + 1);
            mesh.addTriangle(a, a + 1, c + 1, mesh.positions[a] + mesh.positions[c + 1]);
            mesh.addTriangle(a, c + 1, c, mesh.positions[a] + mesh.positions[c + 1]);
        }
    }
    return mesh;
}

glm::vec3 Props::crateColour(float u, float v)
{
    const glm::vec3 wood(0.66f, 0.47f, 0.27f);
    const glm::vec3 darkWood(0.45f, 0.3f, 0.16f);
    const float border = 0.11f;
    const bool frame = u < border || u > 1.0f - border || v < border || v > 1.0f - border;
    const bool brace = std::abs(u - v) < 0.07f && !frame;
    // Grain runs along the board: stretched noise, across the frame boards' own direction.
    const bool vertical = frame && (u < border || u > 1.0f - border) && v > border && v < 1.0f - border;
    const float along = vertical ? v : u;
    const float across = vertical ? u : v;
    const float grain = Noise::fractal(along * 0.15f, across * 3.0f, 16, 4, frame ? 5u : 9u);
    glm::vec3 c = glm::mix(darkWood, wood, 0.55f + 0.45f * grain);
    if (frame || brace)
        c *= 0.82f;
    // Gaps between the five inner planks, and the dark edge around the frame.
    const float plank = std::fmod((v - border) / ((1.0f - 2.0f * border) / 5.0f), 1.0f);
    if (!frame && !brace && (plank < 0.03f || plank > 0.97f))
        c *= 0.45f;
    const float edge = std::min({u, v, 1.0f - u, 1.0f - v});
    if (edge < 0.012f || std::abs(edge - border) < 0.006f)
        c *= 0.5f;
    // Nail heads at the frame corners.
    for (const float nu : {border * 0.5f, 1.0f - border * 0.5f})
        for (const float nv : {border * 0.5f, 1.0f - border * 0.5f})
            if (std::hypot(u - nu, v - nv) < 0.012f)
                c = glm::vec3(0.3f, 0.3f, 0.32f);
    return c;
}

float Props::sandHeight(float u, float v)
{
    // Ripples of whole wave numbers, bent by periodic noise: they meet themselves at the tile's edges.
    const float bend = Noise::fractal(u, v, 4, 2, 21u);
    const float ripple = std::sin(kTwoPi * (3.0f * u + 2.0f * v + 0.8f * bend));
    const float grains = Noise::fractal(u, v, 32, 3, 23u);
    return 0.006f * ripple + 0.002f * grains;
}

glm::vec3 Props::sandColour(float u, float v)
{
    const glm::vec3 pale(0.9f, 0.83f, 0.66f);
    const glm::vec3 deep(0.74f, 0.65f, 0.48f);
    const float patches = Noise::fractal(u, v, 6, 3, 31u);
    const float speckle = Noise::periodic(u, v, 256, 37u);
    // Soft patches only: strong ones would show the tile's repeat across the floor.
    glm::vec3 c = glm::mix(deep, pale, 0.55f + 0.45f * Noise::smoothstep(0.2f, 0.8f, patches));
    c *= 0.94f + 0.1f * speckle + 8.0f * sandHeight(u, v);
    return c;
}

glm::vec3 Props::sphereColour(float u, float v)
{
    // Pale stone with soft veins; u wraps around the sphere, so the noise has period 1 in u.
    const float vein = std::abs(std::sin(kTwoPi * (2.0f * u + 3.0f * Noise::fractal(u, v, 4, 4, 41u))));
    return glm::mix(glm::vec3(0.55f, 0.57f, 0.6f), glm::vec3(0.88f, 0.88f, 0.86f), Noise::smoothstep(0.05f, 0.4f, vein));
}

void Props::writeCrate(const std::filesystem::path& directory)
{
    ObjMaterial material{"CrateWood", glm::vec3(1.0f), glm::vec3(0.15f), 12.0f, "crate_diffuse.png", ""};
    ObjWriter::write(directory, "Crate1", crateMesh(), material);
    Image::painted(512, 512, crateColour).writePng(directory / "crate_diffuse.png");
}

void Props::writeFloor(const std::filesystem::path& directory)
{
    ObjMaterial material{"Sand", glm::vec3(1.0f), glm::vec3(0.1f), 8.0f, "floor_diffuse.png", "floor_normal.png"};
    ObjWriter::write(directory, "floor", floorMesh(), material);
    Image::painted(512, 512, sandColour).writePng(directory / "floor_diffuse.png");
    Image::normalMap(512, sandHeight).writePng(directory / "floor_normal.png");
}

void Props::writeSphere(const std::filesystem::path& directory)
{
    ObjMaterial material{"Stone", glm::vec3(1.0f), glm::vec3(0.4f), 32.0f, "sphere_diffuse.png", ""};
    ObjWriter::write(directory, "sphere", sphereMesh(32, 16), material);
    Image::painted(256, 256, sphereColour).writePng(directory / "sphere_diffuse.png");
}
