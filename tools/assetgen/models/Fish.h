#pragma once

#include "MeshData.h"

#include <filesystem>

// A small faceted fish, about 3.8 units from snout to tail, facing -y with its back towards +z.
class Fish {
public:
    Fish();

    // Writes lowfish.gltf, lowfish.bin and the diffuse texture into the directory.
    void write(const std::filesystem::path& directory) const;

    const MeshData& mesh() const { return mesh_; }

    // Diffuse colour: the body's length runs along u up to kFinU, the fins use the strip beyond it.
    static glm::vec3 colour(float u, float v);
    static constexpr float kFinU = 0.8f;

private:
    MeshData mesh_;
};
