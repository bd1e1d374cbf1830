#pragma once

#include "GltfWriter.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Up to four joint influences of one vertex; unused slots have weight 0.
struct SkinWeights {
    std::array<std::uint16_t, 4> joints{};
    glm::vec4 weights{0.0f};
};

// The shark's skeleton and its swim clip. A chain of spine joints runs from the head back to the
// tail fin, each swinging about y a little more than the one before it and a little later, so a
// wave travels down the body and grows towards the tail. Two pectoral joints hang off the front
// of the chain and flap slightly.
class SharkRig {
public:
    struct Joint {
        std::string name;
        int parent;             // -1 for the chain's root
        glm::vec3 position;     // in the bind pose, model coordinates
        glm::vec3 swingAxis;    // local rotation axis of the clip
        float amplitude;        // radians
        float phase;            // radians of lag behind the head
    };

    static constexpr float kDuration = 2.4f; // seconds per loop
    static constexpr int kStrokes = 2;       // full side-to-side beats per loop
    static constexpr int kKeysPerStroke = 24;

    SharkRig();

    const std::vector<Joint>& joints() const { return joints_; }
    int spineJointCount() const { return spineCount_; }
    int jointIndex(const std::string& name) const;

    // Influences for a body vertex at z: a blend of the two spine joints whose segments are nearest.
    SkinWeights spineWeights(float z) const;

    // The joint's rotation relative to its parent at time t of the loop.
    glm::quat rotationAt(int joint, float t) const;

    // Adds the joint nodes (from node index firstNode on, in joint order), the skin and the clip to
    // the document. The caller adds the mesh node that uses skin 0 and lists the root joint among
    // its scene's nodes.
    void writeTo(GltfWriter& writer, int firstNode) const;

private:
    void writeNodes(GltfWriter& writer, int firstNode) const;
    void writeAnimation(GltfWriter& writer, int firstNode) const;
    glm::vec3 localTranslation(int joint) const;

    std::vector<Joint> joints_;
    int spineCount_ = 0;
};
