#pragma once

#include "MeshData.h"

#include <filesystem>

// The still models: a wooden crate, the sandy pool floor and a plain sphere, each written as an
// .obj/.mtl pair with its textures.
class Props {
public:
    // Half the floor's side: at the scene's scale of 0.9666666 the floor reaches 14.74 units from
    // the centre, past the pool walls at 14.5.
    static constexpr float kFloorHalfSize = 15.25f;
    static constexpr int kFloorRepeats = 6; // texture tiles across the floor's side

    static MeshData crateMesh();
    static MeshData floorMesh();
    static MeshData sphereMesh(int segments, int rings);

    static glm::vec3 crateColour(float u, float v);
    static glm::vec3 sandColour(float u, float v);
    static float sandHeight(float u, float v); // of period 1 in u and v, in texture widths
    static glm::vec3 sphereColour(float u, float v);

    // Each writes its model into its own directory (created by the caller).
    static void writeCrate(const std::filesystem::path& directory);
    static void writeFloor(const std::filesystem::path& directory);
    static void writeSphere(const std::filesystem::path& directory);
};
