#include "Shark.h"

#include "Fin.h"
#include "GltfWriter.h"
#include "Image.h"
#include "Loft.h"
#include "Noise.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kSnoutZ = 6.0f;
constexpr float kPedunclez = -5.0f;
constexpr int kRings = 44;
constexpr int kSegments = 24;

// Body thickness along the length, s = 0 at the snout and 1 at the root of the tail: a blunt
// point in front, the widest part about a third back, then a slender tail stalk.
float girth(float s)
{
    const float torpedo = std::pow(s, 0.55f) * std::pow(1.0f - s, 1.1f);
    const float peak = std::pow(0.333f, 0.55f) * std::pow(0.667f, 1.1f);
    return 0.88f * torpedo / peak + 0.13f * std::sqrt(s);
}

LoftSection sectionAt(float s)
{
    LoftSection section;
    section.z = kSnoutZ + (kPedunclez - kSnoutZ) * s;
    const float g = girth(s);
    section.halfWidth = 0.95f * g;
    section.halfHeight = 1.1f * g;
    // The snout sits low and the back rises behind it.
    const float front = std::max(0.0f, 1.0f - s / 0.3f);
    section.centreY = -0.25f * front * front;
    section.bellyScale = 0.85f;
    return section;
}

FinShape finShape(glm::vec3 root, glm::vec3 spanDirection, float span, float rootChord, float tipChord, float sweep,
                  float thickness)
{
    FinShape shape;
    shape.root = root;
    shape.spanDirection = glm::normalize(spanDirection);
    shape.chordDirection = glm::vec3(0.0f, 0.0f, -1.0f);
    shape.span = span;
    shape.rootChord = rootChord;
    shape.tipChord = tipChord;
    shape.sweep = sweep;
    shape.thickness = thickness;
    shape.uvOrigin = glm::vec2(Shark::kFinTopU, 0.0f);
    shape.uvOriginBack = shape.uvOrigin;
    shape.uvSize = glm::vec2(Shark::kFinUnderU - Shark::kFinTopU - 0.01f, 1.0f);
    return shape;
}


} // namespace

Shark::Shark()
{
    addBody();
    addFins();
}

void Shark::addBody()
{
    std::vector<LoftSection> sections;
    for (int r = 0; r < kRings; ++r) {
        // Rings crowd towards the snout, where the outline bends fastest.
        const float s = std::pow(static_cast<float>(r) / static_cast<float>(kRings - 1), 1.3f);
        sections.push_back(sectionAt(s));
    }
    addSpinePart(Loft::build(sections, kSegments, 0.0f, kFinU));
}

void Shark::addFins()
{
    const auto topAt = [](float z) {
        const LoftSection section = sectionAt((z - kSnoutZ) / (kPedunclez - kSnoutZ));
        return section.centreY + section.halfHeight;
    };
    const auto bellyAt = [](float z) {
        const LoftSection section = sectionAt((z - kSnoutZ) / (kPedunclez - kSnoutZ));
        return section.centreY - section.halfHeight * section.bellyScale;
    };
    // Fin roots sink a little into the body so no gap shows along them.
    addSpinePart(Fin::build(finShape({0.0f, topAt(1.1f) - 0.2f, 1.1f}, {0.0f, 1.0f, 0.0f}, 1.9f, 2.1f, 0.2f, 1.2f,
                                     0.2f), 8, 6));
    addSpinePart(Fin::build(finShape({0.0f, topAt(-3.6f) - 0.08f, -3.6f}, {0.0f, 1.0f, 0.0f}, 0.35f, 0.4f, 0.06f,
                                     0.2f, 0.06f), 3, 3));
    FinShape upperLobe = finShape({0.0f, 0.05f, -4.75f}, {0.0f, 1.0f, -0.12f}, 2.5f, 1.05f, 0.06f, 1.9f, 0.16f);
    FinShape lowerLobe = finShape({0.0f, -0.05f, -4.75f}, {0.0f, -1.0f, -0.12f}, 2.0f, 1.0f, 0.06f, 1.5f, 0.16f);
    upperLobe.chordPower = lowerLobe.chordPower = 0.7f;
    addSpinePart(Fin::build(upperLobe, 10, 5));
    addSpinePart(Fin::build(lowerLobe, 8, 5));
    for (const float side : {1.0f, -1.0f}) {
        const int joint = rig_.jointIndex(side > 0.0f ? "PectoralL" : "PectoralR");
        FinShape pectoral = finShape({side * 0.55f, -0.55f, 2.6f}, {side * 1.0f, -0.55f, -0.3f}, 2.5f, 1.6f, 0.22f,
                                     1.3f, 0.14f);
        pectoral.chordDirection = glm::normalize(glm::vec3(side * 0.1f, -0.05f, -1.0f));
        // The blade's own front face points up on one side of the body and down on the other.
        const bool frontFacesUp = glm::cross(pectoral.spanDirection, pectoral.chordDirection).y > 0.0f;
        (frontFacesUp ? pectoral.uvOriginBack : pectoral.uvOrigin).x = kFinUnderU;
        addJointPart(Fin::build(pectoral, 8, 5), joint);
        FinShape pelvic = finShape({side * 0.25f, bellyAt(-2.2f) + 0.08f, -2.2f}, {side * 0.6f, -0.8f, -0.4f}, 0.6f, 0.6f, 0.1f, 0.3f,
                                   0.07f);
        addSpinePart(Fin::build(pelvic, 3, 3));
    }
}

void Shark::addSpinePart(MeshData part)
{
    part.computeSmoothNormals();
    for (const glm::vec3& p : part.positions)
        skin_.push_back(rig_.spineWeights(p.z));
    mesh_.append(part);
}

void Shark::addJointPart(MeshData part, int joint)
{
    part.computeSmoothNormals();
    SkinWeights weights;
    weights.joints[0] = static_cast<std::uint16_t>(joint);
    weights.weights.x = 1.0f;
    skin_.insert(skin_.end(), part.vertexCount(), weights);
    mesh_.append(part);
}

glm::vec3 Shark::colour(float u, float v)
{
    const glm::vec3 back(0.27f, 0.33f, 0.40f);
    const glm::vec3 flank(0.42f, 0.49f, 0.56f);
    const glm::vec3 belly(0.93f, 0.93f, 0.91f);
    const float mottle = Noise::fractal(u, v, 16, 4, 7u);
    if (u >= kFinU) {
        // Fins: u across the chord, v from root to tip; the tips are darker.
        const float tip = Noise::smoothstep(0.65f, 1.0f, v);
        const glm::vec3 face = u >= kFinUnderU ? belly * 0.95f : flank;
        return glm::mix(face, back * 0.6f, tip) * (0.9f + 0.2f * mottle);
    }
    const float along = u / kFinU; // 0 at the snout, 1 at the tail
    const float phi = 2.0f * std::numbers::pi_v<float> * v;
    const float up = std::cos(phi);
    // The border between the dark back and the white belly wavers along the flank.
    const float border = -0.2f + 0.12f * std::sin(along * 19.0f) + 0.15f * (Noise::fractal(along, v, 8, 3, 3u) - 0.5f);
    const float dark = Noise::smoothstep(border - 0.05f, border + 0.05f, up);
    glm::vec3 c = glm::mix(belly, glm::mix(flank, back, Noise::smoothstep(0.3f, 1.0f, up)), dark);
    c *= 0.92f + 0.16f * mottle;

    const float sideAngle = std::abs(std::remainder(phi, 2.0f * std::numbers::pi_v<float>)); // 0 top, pi belly
    const float lengthUnits = along * (kSnoutZ - kPedunclez);
    // Eyes: dark discs on both sides, a little above the midline.
    const float eyeDistance = std::hypot(lengthUnits - 1.05f, (sideAngle - 1.25f) * 0.55f);
    if (eyeDistance < 0.1f)
        return glm::vec3(0.03f);
    // Five gill slits, darker vertical lines on the flank.
    for (int g = 0; g < 5; ++g) {
        const float slitZ = 2.25f + 0.16f * static_cast<float>(g);
        if (std::abs(lengthUnits - slitZ) < 0.025f && sideAngle > 1.1f && sideAngle < 2.1f)
            c *= 0.55f;
    }
    // The mouth: a dark line curving under the snout.
    const float mouthZ = 0.7f + 0.35f * std::pow(std::abs(sideAngle - std::numbers::pi_v<float>), 2.0f);
    if (sideAngle > 2.0f && std::abs(lengthUnits - mouthZ) < 0.03f)
        c = glm::vec3(0.45f, 0.4f, 0.42f);
    return c;
}

void Shark::write(const std::filesystem::path& directory) const
{
    GltfWriter writer;
    GltfWriter::Json& doc = writer.document();
    doc["scene"] = 0;
    doc["scenes"] = GltfWriter::Json::array({GltfWriter::Json{{"name", "WhiteShark"}, {"nodes", {0}}}});
    // Node 0 groups the mesh and the skeleton at identity, so the importer's root adds no transform.
    doc["nodes"] = GltfWriter::Json::array({GltfWriter::Json{{"name", "WhiteShark"}, {"children", {1, 2}}},
                                            GltfWriter::Json{{"name", "SharkBody"}, {"mesh", 0}, {"skin", 0}}});
    rig_.writeTo(writer, 2);

    std::vector<std::array<std::uint16_t, 4>> joints;
    std::vector<glm::vec4> weights;
    for (const SkinWeights& w : skin_) {
        joints.push_back(w.joints);
        weights.push_back(w.weights);
    }
    GltfWriter::Json attributes = writer.addMeshAttributes(mesh_);
    attributes["JOINTS_0"] = writer.addJoints(joints);
    attributes["WEIGHTS_0"] = writer.addVec4(weights);
    writer.addMesh("SharkBody", attributes, writer.addIndices(mesh_.indices));
    writer.addTexturedMaterial("SharkSkin", "WhiteShark_diffuse.png", 0.6f);
    writer.write(directory, "WhiteShark");

    Image::painted(1024, 512, colour).writePng(directory / "WhiteShark_diffuse.png");
}
