#include "SharkRig.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Spine joints from the head backwards; the last one carries the tail fin.
constexpr std::array<float, 10> kSpineZ = {3.6f, 2.2f, 0.9f, -0.3f, -1.4f, -2.4f, -3.3f, -4.1f, -4.8f, -5.6f};
// The front of the body barely bends; most of the stroke is in the tail. With this lag the wave
// spans a little over half a wavelength, so the bends add up: the tail tips swing about 1.4 units
// to each side while the snout moves less than 0.1.
constexpr std::array<float, 10> kSpineAmplitude = {0.02f, 0.02f, 0.025f, 0.035f, 0.05f,
                                                   0.07f, 0.09f, 0.11f, 0.14f, 0.18f};
constexpr float kPhasePerJoint = 0.4f;

// How far behind the last joint its segment reaches, for the weight blend.
constexpr float kLastSegmentReach = 0.6f;

} // namespace

SharkRig::SharkRig()
{
    for (std::size_t i = 0; i < kSpineZ.size(); ++i) {
        joints_.push_back({"Spine" + std::to_string(i), static_cast<int>(i) - 1, glm::vec3(0.0f, 0.0f, kSpineZ[i]),
                           glm::vec3(0.0f, 1.0f, 0.0f), kSpineAmplitude[i], kPhasePerJoint * static_cast<float>(i)});
    }
    spineCount_ = static_cast<int>(joints_.size());
    // The pectoral fins flap about the body's long axis, opposite to each other.
    joints_.push_back({"PectoralL", 1, glm::vec3(0.55f, -0.55f, 2.0f), glm::vec3(0.0f, 0.0f, 1.0f), 0.06f, 0.0f});
    joints_.push_back(
        {"PectoralR", 1, glm::vec3(-0.55f, -0.55f, 2.0f), glm::vec3(0.0f, 0.0f, 1.0f), 0.06f, std::numbers::pi_v<float>});
}

int SharkRig::jointIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < joints_.size(); ++i)
        if (joints_[i].name == name)
            return static_cast<int>(i);
    throw std::logic_error("the shark's skeleton has no joint " + name);
}

SkinWeights SharkRig::spineWeights(float z) const
{
    // Each spine joint owns the segment behind it; a vertex at the middle of a segment follows its
    // joint alone and blends linearly towards the neighbouring segment's middle.
    const auto middle = [&](int j) {
        return j + 1 < spineCount_ ? 0.5f * (joints_[static_cast<std::size_t>(j)].position.z +
                                             joints_[static_cast<std::size_t>(j) + 1].position.z)
                                   : joints_[static_cast<std::size_t>(j)].position.z - kLastSegmentReach;
    };
    SkinWeights result;
    if (z >= middle(0)) {
        result.weights.x = 1.0f;
        return result;
    }
    for (int j = 0; j + 1 < spineCount_; ++j) {
        const float front = middle(j);
        const float back = middle(j + 1);
        if (z < front && z >= back) {
            const float t = (front - z) / (front - back);
            result.joints = {static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(j + 1), 0, 0};
            result.weights = glm::vec4(1.0f - t, t, 0.0f, 0.0f);
            return result;
        }
    }
    result.joints[0] = static_cast<std::uint16_t>(spineCount_ - 1);
    result.weights.x = 1.0f;
    return result;
}

glm::quat SharkRig::rotationAt(int joint, float t) const
{
    const Joint& j = joints_[static_cast<std::size_t>(joint)];
    const float beat = kTwoPi * static_cast<float>(kStrokes) * t / kDuration;
    return glm::angleAxis(j.amplitude * std::sin(beat - j.phase), j.swingAxis);
}

glm::vec3 SharkRig::localTranslation(int joint) const
{
    const Joint& j = joints_[static_cast<std::size_t>(joint)];
    return j.parent < 0 ? j.position : j.position - joints_[static_cast<std::size_t>(j.parent)].position;
}

void SharkRig::writeTo(GltfWriter& writer, int firstNode) const
{
    writeNodes(writer, firstNode);
    std::vector<glm::mat4> inverseBind;
    GltfWriter::Json jointNodes = GltfWriter::Json::array();
    for (std::size_t i = 0; i < joints_.size(); ++i) {
        // The bind pose has no rotation, so each inverse bind matrix only moves the joint to the origin.
        inverseBind.push_back(glm::translate(glm::mat4(1.0f), -joints_[i].position));
        jointNodes.push_back(firstNode + static_cast<int>(i));
    }
    writer.document()["skins"] = GltfWriter::Json::array({GltfWriter::Json{
        {"name", "SharkSkeleton"},
        {"inverseBindMatrices", writer.addMatrices(inverseBind)},
        {"skeleton", firstNode},
        {"joints", jointNodes}}});
    writeAnimation(writer, firstNode);
}

void SharkRig::writeNodes(GltfWriter& writer, int firstNode) const
{
    GltfWriter::Json& nodes = writer.document()["nodes"];
    for (std::size_t i = 0; i < joints_.size(); ++i) {
        const glm::vec3 t = localTranslation(static_cast<int>(i));
        GltfWriter::Json node{{"name", joints_[i].name}, {"translation", {t.x, t.y, t.z}}};
        GltfWriter::Json children = GltfWriter::Json::array();
        for (std::size_t c = 0; c < joints_.size(); ++c)
            if (joints_[c].parent == static_cast<int>(i))
                children.push_back(firstNode + static_cast<int>(c));
        if (!children.empty())
            node["children"] = children;
        nodes.push_back(node);
    }
}

void SharkRig::writeAnimation(GltfWriter& writer, int firstNode) const
{
    // Keys at 0 and at exactly the loop's end: sampling never runs past the last key, and the last
    // key repeats the first so the loop closes without a jump.
    const int keyCount = kStrokes * kKeysPerStroke + 1;
    std::vector<float> times;
    for (int k = 0; k < keyCount; ++k)
        times.push_back(kDuration * static_cast<float>(k) / static_cast<float>(keyCount - 1));
    times.back() = kDuration;
    const int rotationTimes = writer.addScalars(times, true);
    const int constantTimes = writer.addScalars({0.0f, kDuration}, true);
    const int unitScale = writer.addVec3({glm::vec3(1.0f), glm::vec3(1.0f)}, false);

    GltfWriter::Json samplers = GltfWriter::Json::array();
    GltfWriter::Json channels = GltfWriter::Json::array();
    const auto addChannel = [&](int input, int output, int node, const char* path) {
        samplers.push_back(GltfWriter::Json{{"input", input}, {"interpolation", "LINEAR"}, {"output", output}});
        channels.push_back(GltfWriter::Json{{"sampler", samplers.size() - 1},
                                            {"target", GltfWriter::Json{{"node", node}, {"path", path}}}});
    };
    for (std::size_t i = 0; i < joints_.size(); ++i) {
        std::vector<glm::vec4> rotations;
        for (int k = 0; k < keyCount; ++k) {
            const glm::quat q = rotationAt(static_cast<int>(i), times[static_cast<std::size_t>(k)]);
            rotations.emplace_back(q.x, q.y, q.z, q.w);
        }
        rotations.back() = rotations.front();
        const glm::vec3 t = localTranslation(static_cast<int>(i));
        const int node = firstNode + static_cast<int>(i);
        addChannel(rotationTimes, writer.addVec4(rotations), node, "rotation");
        addChannel(constantTimes, writer.addVec3({t, t}, false), node, "translation");
        addChannel(constantTimes, unitScale, node, "scale");
    }
    writer.document()["animations"] =
        GltfWriter::Json::array({GltfWriter::Json{{"name", "Swim"}, {"channels", channels}, {"samplers", samplers}}});
}
