/*
 * Assembles a glTF model as a JSON document plus one binary buffer. The add methods append raw
 * bytes to the buffer, record a view and an accessor describing them, and return the accessor's
 * index for use in the document. Writing comes last, when the collected lists and the final buffer
 * size are put into a copy of the document.
 */
#include "GltfWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

// Numeric codes fixed by glTF, which takes them from OpenGL.
constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// Reads count elements of N tightly packed floats and returns the smallest and largest value per
// component. The first element seeds both; with no elements both stay zero.
template <int N>
GltfWriter::Json componentBounds(const float* values, std::size_t count)
{
    std::array<float, N> lo{}, hi{};
    for (std::size_t i = 0; i < count; ++i) {
        for (int k = 0; k < N; ++k) {
            const float v = values[i * N + static_cast<std::size_t>(k)];
            lo[static_cast<std::size_t>(k)] = i == 0 ? v : std::min(lo[static_cast<std::size_t>(k)], v);
            hi[static_cast<std::size_t>(k)] = i == 0 ? v : std::max(hi[static_cast<std::size_t>(k)], v);
        }
    }
    return GltfWriter::Json{{"min", lo}, {"max", hi}};
}

void writeFile(const std::filesystem::path& file, const void* data, std::size_t bytes)
{
    // Binary mode keeps newlines untranslated, so the buffer file has exactly the byteLength
    // stated in the JSON.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    if (!out)
        throw std::runtime_error(file.string() + ": could not write the model file");
}

} // namespace

GltfWriter::GltfWriter()
{
    document_["asset"] = Json{{"version", "2.0"}, {"generator", "Corvanel assetgen"}};
}

// Appends one view and one accessor per call and returns the accessor's index. A target of 0 and
// null bounds both mean that the entry is left out of the JSON.
int GltfWriter::addAccessor(const void* data, std::size_t bytes, int componentType, std::size_t count,
                            const char* type, int target, Json bounds)
{
    // Every view starts on a 4-byte boundary, as float and index data require.
    while (bin_.size() % 4 != 0)
        bin_.push_back(0);
    // The offset is the buffer size after padding and before the new bytes go in, so this must
    // stay between those two steps.
    Json view{{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes}};
    if (target != 0)
        view["target"] = target;
    bufferViews_.push_back(view);
    const auto* bytesIn = static_cast<const std::uint8_t*>(data);
    bin_.insert(bin_.end(), bytesIn, bytesIn + bytes);

    Json accessor{{"bufferView", bufferViews_.size() - 1}, {"componentType", componentType}, {"count", count},
                  {"type", type}};
    if (!bounds.is_null()) {
        accessor["min"] = bounds["min"];
        accessor["max"] = bounds["max"];
    }
    accessors_.push_back(accessor);
    return static_cast<int>(accessors_.size() - 1);
}

int GltfWriter::addVec2(const std::vector<glm::vec2>& values)
{
    return addAccessor(values.data(), values.size() * sizeof(glm::vec2), kFloat, values.size(), "VEC2", kArrayBuffer,
                       nullptr);
}

// With bounds requested the vector must not be empty, because its first element is accessed.
int GltfWriter::addVec3(const std::vector<glm::vec3>& values, bool bounds)
{
    return addAccessor(values.data(), values.size() * sizeof(glm::vec3), kFloat, values.size(), "VEC3", kArrayBuffer,
                       bounds ? componentBounds<3>(&values[0].x, values.size()) : nullptr);
}

// No target is set, as that hint is meant for vertex attributes and indices.
int GltfWriter::addVec4(const std::vector<glm::vec4>& values)
{
    return addAccessor(values.data(), values.size() * sizeof(glm::vec4), kFloat, values.size(), "VEC4", 0, nullptr);
}

// Bounds are optional here; glTF demands them for the key times of an animation.
int GltfWriter::addScalars(const std::vector<float>& values, bool bounds)
{
    return addAccessor(values.data(), values.size() * sizeof(float), kFloat, values.size(), "SCALAR", 0,
                       bounds ? componentBounds<1>(values.data(), values.size()) : nullptr);
}

// Indices stay 32 bits wide whatever the mesh size, so meshes beyond 65,535 vertices need no
// special case.
int GltfWriter::addIndices(const std::vector<std::uint32_t>& values)
{
    return addAccessor(values.data(), values.size() * sizeof(std::uint32_t), kUnsignedInt, values.size(), "SCALAR",
                       kElementArrayBuffer, nullptr);
}

// Each element is four 16-bit joint numbers, eight bytes in all.
int GltfWriter::addJoints(const std::vector<std::array<std::uint16_t, 4>>& values)
{
    return addAccessor(values.data(), values.size() * sizeof(values[0]), kUnsignedShort, values.size(), "VEC4",
                       kArrayBuffer, nullptr);
}

int GltfWriter::addMatrices(const std::vector<glm::mat4>& values)
{
    // glm stores matrices column by column, which is the order glTF expects.
    return addAccessor(values.data(), values.size() * sizeof(glm::mat4), kFloat, values.size(), "MAT4", 0, nullptr);
}

// Braced lists are evaluated left to right, so positions, normals and texture coordinates get
// consecutive accessors in that order. Only positions carry bounds, which glTF requires for them.
GltfWriter::Json GltfWriter::addMeshAttributes(const MeshData& mesh)
{
    return Json{{"POSITION", addVec3(mesh.positions, true)},
                {"NORMAL", addVec3(mesh.normals, false)},
                {"TEXCOORD_0", addVec2(mesh.uvs)}};
}

// Assigns the whole meshes array, so a document holds one mesh and a second call replaces the
// first. The primitive is a triangle list (mode 4) and refers to material 0, which
// addTexturedMaterial supplies.
void GltfWriter::addMesh(const std::string& name, const Json& attributes, int indicesAccessor)
{
    const Json primitive{{"attributes", attributes}, {"indices", indicesAccessor}, {"material", 0}, {"mode", 4}};
    document_["meshes"] = Json::array({Json{{"name", name}, {"primitives", Json::array({primitive})}}});
}

// Material, texture, image and sampler are each the sole entry of their array, which is why they
// refer to one another as 0. Only the image's name is stored, relative to the .gltf file; the
// caller has to write the picture itself.
void GltfWriter::addTexturedMaterial(const std::string& name, const std::string& imageFile, float roughness)
{
    const Json pbr{{"baseColorTexture", Json{{"index", 0}}}, {"metallicFactor", 0.0}, {"roughnessFactor", roughness}};
    document_["materials"] = Json::array({Json{{"name", name}, {"pbrMetallicRoughness", pbr}}});
    document_["textures"] = Json::array({Json{{"sampler", 0}, {"source", 0}}});
    document_["images"] = Json::array({Json{{"uri", imageFile}}});
    constexpr int kLinear = 9729, kLinearMipmapLinear = 9987, kRepeat = 10497;
    document_["samplers"] = Json::array(
        {Json{{"magFilter", kLinear}, {"minFilter", kLinearMipmapLinear}, {"wrapS", kRepeat}, {"wrapT", kRepeat}}});
}

void GltfWriter::write(const std::filesystem::path& directory, const std::string& name) const
{
    const std::string binName = name + ".bin";
    // Working on a copy leaves the writer unchanged, so it can write again or take more data
    // afterwards.
    Json document = document_;
    document["accessors"] = accessors_;
    document["bufferViews"] = bufferViews_;
    document["buffers"] = Json::array({Json{{"uri", binName}, {"byteLength", bin_.size()}}});
    const std::string text = document.dump(1, '\t') + "\n";
    // The binary goes first: if it fails, the exception prevents a new .gltf that would refer to
    // it.
    writeFile(directory / binName, bin_.data(), bin_.size());
    writeFile(directory / (name + ".gltf"), text.data(), text.size());
}
