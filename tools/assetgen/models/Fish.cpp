#include "Fish.h"

#include "Fin.h"
#include "GltfWriter.h"
#include "Image.h"
#include "Loft.h"
#include "Noise.h"

#include <cmath>
#include <numbers>

namespace {

// Built along +z with the back up (+y) like the shark, then turned to face -y with the back up +z.
glm::vec3 toFishAxes(const glm::vec3& p) { return glm::vec3(p.x, -p.z, p.y); }

FinShape fishFin(glm::vec3 root, glm::vec3 spanDirection, float span, float rootChord, float tipChord, float sweep)
{
    FinShape shape;
    shape.root = root;
    shape.spanDirection = glm::normalize(spanDirection);
    shape.span = span;
    shape.rootChord = rootChord;
    shape.tipChord = tipChord;
    shape.sweep = sweep;
    shape.thickness = 0.06f;
    shape.uvOrigin = glm::vec2(Fish::kFinU + 0.02f, 0.02f);
    shape.uvOriginBack = shape.uvOrigin;
    shape.uvSize = glm::vec2(1.0f - Fish::kFinU - 0.04f, 0.96f);
    return shape;
}

} // namespace

Fish::Fish()
{
    // z, half width, half height: a deep, flattened body with a narrow tail stalk.
    const std::vector<LoftSection> sections = {
        {1.75f, 0.0f, 0.0f, -0.05f, 1.0f},  {1.5f, 0.2f, 0.3f, -0.03f, 1.0f},  {1.05f, 0.34f, 0.56f, 0.0f, 0.9f},
        {0.45f, 0.4f, 0.68f, 0.02f, 0.9f},  {-0.2f, 0.36f, 0.6f, 0.02f, 0.9f}, {-0.75f, 0.24f, 0.4f, 0.0f, 0.9f},
        {-1.1f, 0.12f, 0.2f, 0.0f, 1.0f},   {-1.3f, 0.08f, 0.13f, 0.0f, 1.0f}};
    MeshData fish = Loft::build(sections, 12, 0.0f, kFinU);
    FinShape upperTail = fishFin({0.0f, 0.02f, -1.2f}, {0.0f, 1.0f, -0.9f}, 0.8f, 0.45f, 0.08f, 0.25f);
    FinShape lowerTail = fishFin({0.0f, -0.02f, -1.2f}, {0.0f, -1.0f, -0.9f}, 0.8f, 0.45f, 0.08f, 0.25f);
    FinShape dorsal = fishFin({0.0f, 0.55f, 0.7f}, {0.0f, 1.0f, -0.5f}, 0.45f, 1.0f, 0.15f, 0.35f);
    FinShape anal = fishFin({0.0f, -0.4f, -0.3f}, {0.0f, -1.0f, -0.6f}, 0.3f, 0.5f, 0.1f, 0.2f);
    for (const FinShape& shape : {upperTail, lowerTail, dorsal, anal})
        fish.append(Fin::build(shape, 2, 2));
    for (const float side : {1.0f, -1.0f}) {
        FinShape pectoral = fishFin({side * 0.3f, -0.1f, 0.9f}, {side * 1.0f, -0.4f, -0.8f}, 0.45f, 0.35f, 0.1f, 0.1f);
        pectoral.chordDirection = glm::normalize(glm::vec3(side * 0.3f, 0.0f, -1.0f));
        fish.append(Fin::build(pectoral, 1, 2));
    }
    for (glm::vec3& p : fish.positions)
        p = toFishAxes(p);
    fish.makeFlatShaded();
    mesh_ = std::move(fish);
}

glm::vec3 Fish::colour(float u, float v)
{
    const glm::vec3 orange(0.98f, 0.52f, 0.12f);
    const glm::vec3 gold(1.0f, 0.8f, 0.25f);
    const glm::vec3 white(0.97f, 0.96f, 0.92f);
    const glm::vec3 ink(0.06f, 0.07f, 0.12f);
    const float grain = 0.94f + 0.12f * Noise::fractal(u, v, 8, 3, 11u);
    if (u >= kFinU) {
        // Fins: orange with a dark rim at the tip.
        return (v > 0.8f ? ink : glm::mix(orange, gold, v)) * grain;
    }
    const float along = u / kFinU; // 0 at the snout, 1 at the tail
    const float up = std::cos(2.0f * std::numbers::pi_v<float> * v);
    glm::vec3 c = glm::mix(gold, orange, std::clamp(0.5f + 0.6f * up, 0.0f, 1.0f));
    // Three white bands edged in black, the middle one bowed forward.
    const std::array<float, 3> bands = {0.22f, 0.5f, 0.8f};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const float centre = bands[i] - (i == 1 ? 0.05f * up : 0.0f);
        const float distance = std::abs(along - centre);
        if (distance < 0.045f)
            c = white;
        else if (distance < 0.065f)
            c = ink;
    }
    // Eyes sit on the sides, just behind the snout.
    const float side = std::abs(std::remainder(2.0f * std::numbers::pi_v<float> * v, 2.0f * std::numbers::pi_v<float>));
    if (std::hypot(along - 0.1f, (side - 1.3f) * 0.12f) < 0.025f)
        c = ink;
    return c * grain;
}

void Fish::write(const std::filesystem::path& directory) const
{
    GltfWriter writer;
    GltfWriter::Json& doc = writer.document();
    doc["scene"] = 0;
    doc["scenes"] = GltfWriter::Json::array({GltfWriter::Json{{"name", "LowFish"}, {"nodes", {0}}}});
    doc["nodes"] = GltfWriter::Json::array({GltfWriter::Json{{"name", "LowFish"}, {"mesh", 0}}});
    // Separate statements: the accessors' order in the file must not depend on argument evaluation order.
    const GltfWriter::Json attributes = writer.addMeshAttributes(mesh_);
    writer.addMesh("LowFish", attributes, writer.addIndices(mesh_.indices));
    writer.addTexturedMaterial("FishScales", "lowfish_diffuse.png", 0.5f);
    writer.write(directory, "lowfish");

    Image::painted(256, 256, colour).writePng(directory / "lowfish_diffuse.png");
}
