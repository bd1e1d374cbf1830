#pragma once

#include "MeshData.h"
#include "SharkRig.h"

#include <filesystem>
#include <string>
#include <vector>

// The predator: a skinned shark of about 13 units from snout (+z) to tail tips, grey-blue above
// and white below, with its swim clip.
class Shark {
public:
    Shark();

    // Writes WhiteShark.gltf, WhiteShark.bin and the diffuse texture into the directory.
    void write(const std::filesystem::path& directory) const;

    const MeshData& mesh() const { return mesh_; }
    const std::vector<SkinWeights>& skin() const { return skin_; }
    const SharkRig& rig() const { return rig_; }

    // The diffuse colour at texture coordinate (u, v): the body's length runs along u up to
    // kFinU, the fins use the strip beyond it.
    static glm::vec3 colour(float u, float v);
    static constexpr float kFinU = 0.8f;
    static constexpr float kFinTopU = 0.81f;   // dark fin faces
    static constexpr float kFinUnderU = 0.905f; // pale undersides of the pectoral fins

private:
    void addBody();
    void addFins();
    void addSpinePart(MeshData part);
    void addJointPart(MeshData part, int joint);

    SharkRig rig_;
    MeshData mesh_;
    std::vector<SkinWeights> skin_;
};
