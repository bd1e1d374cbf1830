/*
 * Writes small glTF models, PNG images and shader sources into a test's temporary directory, and
 * builds a Shader from such sources. The glTF writers first add their arrays to a GltfBuffer; each
 * add returns the accessor index that the hand-written JSON then refers to. The buffer's own JSON
 * goes in last, with all bytes embedded as base64, so a model is a single file. Node, joint and
 * accessor numbers follow from the order of the entries, so inserting one shifts those after it.
 */
#include "ModelFixtures.h"

#include "gpu/Shader.h"

#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace ModelFixtures {

namespace {

// Three bytes form a 24-bit number that is cut into four digits of 6 bits. Missing bytes count as
// 0 and their digits become '='. The single byte 77 gives digits 19 and 16, hence "TQ=="; empty
// input gives an empty string.
std::string base64(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16 |
                                (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0u) |
                                (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0u);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// Collects one binary buffer and one buffer view + accessor per array.
class GltfBuffer {
public:
    // The count is in elements, not in values: six VEC3 positions are 18 floats. The component
    // type must describe T, since nothing here compares them. The extra text is pasted into the
    // accessor as it is and must begin with a comma.
    template <typename T>
    int add(const std::vector<T>& values, int componentType, const char* type, std::size_t count,
            const std::string& extra = "")
    {
        // glTF wants an accessor to start at a multiple of its component size. Three 16-bit
        // indices take 6 bytes, so two zeros are added and the floats after them start at 8.
        while (bytes.size() % 4)
            bytes.push_back(0);
        const std::size_t offset = bytes.size();
        bytes.resize(offset + values.size() * sizeof(T));
        // The address is taken after the resize, which may have moved the storage.
        std::memcpy(bytes.data() + offset, values.data(), values.size() * sizeof(T));
        // Views and accessors grow together, one of each per call, so one number serves for both.
        const int index = int(views.size());
        views.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                        ",\"byteLength\":" + std::to_string(values.size() * sizeof(T)) + "}");
        accessors.push_back("{\"bufferView\":" + std::to_string(index) +
                            ",\"componentType\":" + std::to_string(componentType) + ",\"count\":" +
                            std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}");
        return index;
    }

    std::string json() const
    {
        // The length is that of the raw bytes, not of the longer base64 text. The result has no
        // outer braces, because the callers paste it into their top-level object.
        std::string out = "\"buffers\":[{\"byteLength\":" + std::to_string(bytes.size()) +
                          ",\"uri\":\"data:application/octet-stream;base64," + base64(bytes) + "\"}]";
        out += ",\"bufferViews\":[" + join(views) + "],\"accessors\":[" + join(accessors) + "]";
        return out;
    }

private:
    static std::string join(const std::vector<std::string>& parts)
    {
        std::string out;
        // The comma goes before each part but the first, since JSON allows none at the end.
        for (std::size_t i = 0; i < parts.size(); ++i)
            out += (i ? "," : "") + parts[i];
        return out;
    }

    std::vector<unsigned char> bytes;
    std::vector<std::string> views;
    std::vector<std::string> accessors;
};

// glTF names component types by the values of the GL constants.
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_SHORT = 5123;
constexpr int UNSIGNED_BYTE = 5121;

} // namespace

// Writes a strip skinned to two bones, a separate unskinned triangle, and a clip of one second
// that turns the upper bone by 90 degrees. Returns the path of the file.
std::string writeTwoBoneGltf(const TempDir& dir, const std::string& name)
{
    GltfBuffer buffer;
    // Three rows of two vertices at heights 0, 1 and 2. glTF requires min and max for positions,
    // so they must be changed along with the numbers.
    const int stripPositions = buffer.add(std::vector<float>{-0.5f, 0, 0, 0.5f, 0, 0, -0.5f, 1, 0, 0.5f, 1, 0,
                                                             -0.5f, 2, 0, 0.5f, 2, 0},
                                          FLOAT, "VEC3", 6, ",\"min\":[-0.5,0,0],\"max\":[0.5,2,0]");
    // Joint numbers index the skin's joint list, not the nodes: 0 is Root and 1 is Tip. With the
    // weights below, the bottom row follows Root, the top row Tip, and the middle row each by
    // half.
    const int joints = buffer.add(std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                                             0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                  UNSIGNED_BYTE, "VEC4", 6);
    const int weights = buffer.add(std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0,
                                                      0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                   FLOAT, "VEC4", 6);
    const int stripIndices = buffer.add(std::vector<std::uint16_t>{0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4},
                                        UNSIGNED_SHORT, "SCALAR", 12);
    // Root sits at the origin, Tip one unit up: the inverse bind matrices undo that (column-major).
    const int inverseBind = buffer.add(std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                                          1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                                       FLOAT, "MAT4", 2);
    const int times = buffer.add(std::vector<float>{0, 1}, FLOAT, "SCALAR", 2, ",\"min\":[0],\"max\":[1]");
    // Sine and cosine of 45 degrees. Quaternions are stored x, y, z, w, so (0, 0, h, h) is a turn
    // of 90 degrees about z; halfway between the two keys it is 45.
    const float h = 0.70710678f;
    const int rotations = buffer.add(std::vector<float>{0, 0, 0, 1, 0, 0, h, h}, FLOAT, "VEC4", 2);
    const int propPositions = buffer.add(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3", 3,
                                         ",\"min\":[0,0,0],\"max\":[1,1,0]");
    const int propIndices = buffer.add(std::vector<std::uint16_t>{0, 1, 2}, UNSIGNED_SHORT, "SCALAR", 3);

    std::ostringstream json;
    // Nodes are numbered as listed: Body 0, Root 1, Tip 2, Prop 3. The scene names 0, 1 and 3
    // because Tip hangs below Root. The skin's joints and the animation's target use the same
    // numbers.
    json << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1,3]}],"
         << "\"nodes\":[{\"name\":\"Body\",\"mesh\":0,\"skin\":0},"
         << "{\"name\":\"Root\",\"children\":[2]},"
         << "{\"name\":\"Tip\",\"translation\":[0,1,0]},"
         << "{\"name\":\"Prop\",\"mesh\":1,\"translation\":[5,0,0]}],"
         << "\"meshes\":[{\"name\":\"Strip\",\"primitives\":[{\"attributes\":{\"POSITION\":" << stripPositions
         << ",\"JOINTS_0\":" << joints << ",\"WEIGHTS_0\":" << weights << "},\"indices\":" << stripIndices
         << "}]},{\"name\":\"PropMesh\",\"primitives\":[{\"attributes\":{\"POSITION\":" << propPositions
         << "},\"indices\":" << propIndices << "}]}],"
         << "\"skins\":[{\"joints\":[1,2],\"inverseBindMatrices\":" << inverseBind << "}],"
         << "\"animations\":[{\"name\":\"Bend\",\"samplers\":[{\"input\":" << times << ",\"output\":" << rotations
         << ",\"interpolation\":\"LINEAR\"}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":2,\"path\":\"rotation\"}}]}],"
         << buffer.json() << "}";
    return dir.write(name, json.str()).string();
}

// Writes one triangle skinned to a chain of bones, each the child of the one before. The clip
// turns only the first bone, and the rest follow. The triangle uses joints 0, 1 and 2, so
// boneCount must be at least 3.
std::string writeChainGltf(const TempDir& dir, const std::string& name, int boneCount)
{
    GltfBuffer buffer;
    const int positions = buffer.add(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3", 3,
                                     ",\"min\":[0,0,0],\"max\":[1,1,0]");
    const int joints = buffer.add(std::vector<std::uint16_t>{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, UNSIGNED_SHORT, "VEC4", 3);
    const int weights = buffer.add(std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, FLOAT, "VEC4", 3);
    const int indices = buffer.add(std::vector<std::uint16_t>{0, 1, 2}, UNSIGNED_SHORT, "SCALAR", 3);
    std::vector<float> identities;
    // A skin needs one matrix per joint. Identities add nothing to a bone's own transform.
    for (int b = 0; b < boneCount; ++b)
        identities.insert(identities.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const int inverseBind = buffer.add(identities, FLOAT, "MAT4", std::size_t(boneCount));
    const int times = buffer.add(std::vector<float>{0, 1}, FLOAT, "SCALAR", 2, ",\"min\":[0],\"max\":[1]");
    const float h = 0.70710678f;
    const int rotations = buffer.add(std::vector<float>{0, 0, 0, 1, 0, 0, h, h}, FLOAT, "VEC4", 2);

    std::ostringstream json;
    json << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":["
         << "{\"name\":\"Body\",\"mesh\":0,\"skin\":0}";
    std::string jointList;
    for (int b = 0; b < boneCount; ++b) {
        // The first bone stands at the origin, each later one 0.1 above its parent.
        json << ",{\"name\":\"Bone" << b << "\",\"translation\":[0," << (b ? 0.1 : 0.0) << ",0]";
        // Body is node 0, so bone b is node b + 1 and its child node b + 2. Of 102 bones the last
        // is node 102 and gets no child, since node 103 does not exist.
        if (b + 1 < boneCount)
            json << ",\"children\":[" << b + 2 << "]";
        json << "}";
        jointList += (b ? "," : "") + std::to_string(b + 1);
    }
    json << "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" << positions << ",\"JOINTS_0\":" << joints
         << ",\"WEIGHTS_0\":" << weights << "},\"indices\":" << indices << "}]}],"
         << "\"skins\":[{\"joints\":[" << jointList << "],\"inverseBindMatrices\":" << inverseBind << "}],"
         << "\"animations\":[{\"samplers\":[{\"input\":" << times << ",\"output\":" << rotations
         << "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":1,\"path\":\"rotation\"}}]}],"
         << buffer.json() << "}";
    return dir.write(name, json.str()).string();
}

void writePng(const TempDir& dir, const std::string& name, int width, int height, int channels,
              const std::vector<unsigned char>& pixels)
{
    const std::string file = (dir.path() / name).string();
    // The last argument is the row length in bytes: rows follow each other without padding, so
    // pixels must hold width * height * channels bytes.
    stbi_write_png(file.c_str(), width, height, channels, pixels.data(), width * channels);
}

const char* const positionOnlyVertex = R"(#version 450 core
layout(location = 0) in vec3 aPos;
void main() { gl_Position = vec4(aPos, 1.0); }
)";

std::unique_ptr<Shader> program(const TempDir& dir, const std::string& vertex, const std::string& fragment)
{
    // The names are fixed, so a second call with the same directory overwrites the first sources.
    dir.write("fixture.vert", vertex);
    dir.write("fixture.frag", fragment);
    // The shader is given bare file names, so the working directory must be dir while it is
    // constructed.
    ScopedWorkingDir cwd(dir.path());
    return std::make_unique<Shader>("fixture.vert", "fixture.frag");
}

} // namespace ModelFixtures
