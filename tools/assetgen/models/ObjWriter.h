#pragma once

#include "MeshData.h"

#include <filesystem>
#include <string>

// Material of a Wavefront model: colours and the maps named in its .mtl file.
struct ObjMaterial {
    std::string name;
    glm::vec3 diffuse{1.0f};
    glm::vec3 specular{0.2f};
    float shininess = 16.0f;
    std::string diffuseMap;
    std::string normalMap; // written as map_Bump, which the importer files under the height slot
};

// Writes a mesh as .obj with one material in a .obj/.mtl pair of the same base name.
class ObjWriter {
public:
    // Writes directory/<name>.obj and directory/<name>.mtl; throws std::runtime_error naming the
    // file when one cannot be written.
    static void write(const std::filesystem::path& directory, const std::string& name, const MeshData& mesh,
                      const ObjMaterial& material);
};
