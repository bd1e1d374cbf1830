#pragma once

#include "MeshData.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Collects the binary data of one glTF 2.0 model in a single buffer and writes the .gltf and .bin
// pair. The caller fills the document's scene, nodes, meshes and so on in the order it wants them
// written; the accessors, buffer views and the buffer are appended when the file is written.
class GltfWriter {
public:
    using Json = nlohmann::ordered_json;

    GltfWriter();

    Json& document() { return document_; }

    // Each returns the accessor's index. `bounds` adds min and max, which POSITION requires.
    int addVec2(const std::vector<glm::vec2>& values);
    int addVec3(const std::vector<glm::vec3>& values, bool bounds);
    int addVec4(const std::vector<glm::vec4>& values);
    int addScalars(const std::vector<float>& values, bool bounds);
    int addIndices(const std::vector<std::uint32_t>& values);
    int addJoints(const std::vector<std::array<std::uint16_t, 4>>& values);
    int addMatrices(const std::vector<glm::mat4>& values);

    // Writes the mesh's positions (with bounds), normals and texture coordinates and returns the
    // primitive's attribute table; the caller may add more attributes to it.
    Json addMeshAttributes(const MeshData& mesh);

    // Adds the model's one mesh (one triangle primitive using material 0) with the given attribute accessors.
    void addMesh(const std::string& name, const Json& attributes, int indicesAccessor);

    // Adds the model's one material: a base colour texture from an image file beside the model
    // (which the importer also files as the diffuse texture), repeating in both directions.
    void addTexturedMaterial(const std::string& name, const std::string& imageFile, float roughness);

    // Writes directory/<name>.gltf and directory/<name>.bin; throws std::runtime_error naming the
    // file when one cannot be written.
    void write(const std::filesystem::path& directory, const std::string& name) const;

private:
    int addAccessor(const void* data, std::size_t bytes, int componentType, std::size_t count, const char* type,
                    int target, Json bounds);

    Json document_;
    Json accessors_ = Json::array();
    Json bufferViews_ = Json::array();
    std::vector<std::uint8_t> bin_;
};
