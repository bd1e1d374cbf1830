#include "ModelFixtures.h"
#include "gpu/Shader.h"
#include "model/AnimatedModel.h"
#include "support/GlContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

// Two triangles with two materials: A names shared.png as its diffuse map, B names shine.png as
// its specular map and shared.png again in its bump (height) slot.
void writeTwoMaterialObj(const TempDir& dir, const std::string& folder)
{
    dir.write(folder + "/pair.obj", "mtllib pair.mtl\n"
                                    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                    "usemtl A\nf 1/1 2/2 3/3\n"
                                    "usemtl B\nf 1/1 3/3 4/4\n");
    dir.write(folder + "/pair.mtl", "newmtl A\nmap_Kd shared.png\n"
                                    "newmtl B\nmap_Ks shine.png\nmap_bump shared.png\n");
    ModelFixtures::writePng(dir, folder + "/shared.png", 2, 2, 3, std::vector<unsigned char>(12, 200));
    ModelFixtures::writePng(dir, folder + "/shine.png", 1, 1, 1, {90});
}

const char* diffuseAndSpecular = R"(#version 450 core
out vec4 color;
uniform sampler2D texture_diffuse1, texture_specular1;
void main() { color = texture(texture_diffuse1, vec2(0.5)) + texture(texture_specular1, vec2(0.5)); }
)";

} // namespace

TEST(ModelImport, SharedImageLoadsOnceAndKeepsItsFirstFamily)
{
    GlContext::hidden();
    TempDir dir;
    writeTwoMaterialObj(dir, "models/pair");
    const std::string path = (dir.path() / "models/pair/pair.obj").string();
    AnimatedModel model(path, glm::vec3(0, 0, 1));

    EXPECT_EQ(model.directory, (dir.path() / "models/pair").string()); // no trailing '/'
    ASSERT_EQ(model.meshes.size(), 2u);
    ASSERT_EQ(model.texturesLoaded.size(), 2u);
    const Texture& shared = model.texturesLoaded[0];
    EXPECT_EQ(shared.path, "shared.png");
    EXPECT_EQ(shared.type, "texture_diffuse");
    GLint width = 0;
    glGetTextureLevelParameteriv(shared.id, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 2); // the image itself, found under directory + "/" + path

    ASSERT_EQ(model.meshes[0].textures.size(), 1u);
    EXPECT_EQ(model.meshes[0].textures[0].id, shared.id);
    // Mesh B: its own specular map, then shared.png from the height slot, still a diffuse map.
    const std::vector<Texture>& b = model.meshes[1].textures;
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].type, "texture_specular");
    EXPECT_EQ(b[1].id, shared.id);
    EXPECT_EQ(b[1].type, "texture_diffuse");

    auto shader = ModelFixtures::program(dir, ModelFixtures::positionOnlyVertex, diffuseAndSpecular);
    shader->use();
    model.draw(*shader);
    GLint diffuseUnit = -1, specularUnit = -1;
    glGetUniformiv(shader->ID, glGetUniformLocation(shader->ID, "texture_diffuse1"), &diffuseUnit);
    glGetUniformiv(shader->ID, glGetUniformLocation(shader->ID, "texture_specular1"), &specularUnit);
    EXPECT_EQ(specularUnit, 0); // the last mesh drawn was B
    EXPECT_EQ(diffuseUnit, 1);
}

TEST(ModelImport, PathWithoutSlashIsItsOwnDirectoryAndMissingImagesSayOnce)
{
    GlContext::hidden();
    TempDir dir;
    writeTwoMaterialObj(dir, ".");
    ScopedWorkingDir cwd(dir.path());
    testing::internal::CaptureStdout();
    AnimatedModel model("pair.obj", glm::vec3(0, 0, 1));
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(model.directory, "pair.obj");
    // Looked for as pair.obj/shared.png: not there. Each file is tried once per model.
    EXPECT_EQ(out, "Texture failed to load at path: shared.png\nTexture failed to load at path: shine.png\n");
    ASSERT_EQ(model.texturesLoaded.size(), 2u);
    // The placeholder keeps the texture complete: one white texel.
    const GLuint id = model.texturesLoaded[0].id;
    GLint width = 0;
    glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1);
    unsigned char texel[4] = {};
    glGetTextureImage(id, 0, GL_RGBA, GL_UNSIGNED_BYTE, sizeof texel, texel);
    EXPECT_EQ(std::vector<unsigned char>(texel, texel + 4), (std::vector<unsigned char>{255, 255, 255, 255}));
}

TEST(ModelImport, GeometryKeepsFileCoordinatesAndMissingDataIsZero)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("plain.obj", "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n");
    AnimatedModel plain((dir.path() / "plain.obj").string(), glm::vec3(0, 0, 1));
    ASSERT_EQ(plain.meshes.size(), 1u);
    EXPECT_EQ(plain.meshes[0].indices, (std::vector<unsigned int>{0, 1, 2}));
    for (const Vertex& v : plain.meshes[0].vertices) {
        EXPECT_EQ(v.texCoords, glm::vec2(0.0f));
        EXPECT_EQ(v.tangent, glm::vec3(0.0f));
        EXPECT_NEAR(std::abs(v.normal.z), 1.0f, 1e-5f); // generated smooth normal
        EXPECT_EQ(v.boneWeights[0], 0.0f);
    }

    AnimatedModel skinned(ModelFixtures::writeTwoBoneGltf(dir), glm::vec3(1, 0, 0));
    ASSERT_EQ(skinned.meshes.size(), 2u);
    // "Prop" is translated by (5, 0, 0) in the file; its mesh keeps its own coordinates.
    const std::vector<Vertex>& prop = skinned.meshes[1].vertices;
    ASSERT_EQ(prop.size(), 3u);
    EXPECT_EQ(prop[1].position, glm::vec3(1, 0, 0));
    EXPECT_EQ(prop[2].position, glm::vec3(0, 1, 0));
    // The strip's vertices carry their bone slots.
    const std::vector<Vertex>& strip = skinned.meshes[0].vertices;
    ASSERT_EQ(strip.size(), 6u);
    for (std::size_t v = 0; v < strip.size(); ++v) {
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(strip[v].boneIds[s], skinned.vertexBones[v].ids[s]);
            EXPECT_EQ(strip[v].boneWeights[s], skinned.vertexBones[v].weights[s]);
        }
    }
    EXPECT_EQ(strip[3].boneIds[1], 1);
    EXPECT_FLOAT_EQ(strip[3].boneWeights[1], 0.5f);
}

TEST(ModelImport, ImagesUploadRowsAsStored)
{
    GlContext::hidden();
    TempDir dir;
    // Three texels wide: no row of these is a multiple of 4 bytes long.
    const struct { int channels; GLenum format; std::vector<unsigned char> file; std::vector<unsigned char> texels; } cases[] = {
        {1, GL_RED, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        // Gray + alpha goes up as one red channel holding the gray values.
        {2, GL_RED, {1, 255, 2, 255, 3, 0, 4, 9, 5, 9, 6, 9}, {1, 2, 3, 4, 5, 6}},
        {3, GL_RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {4, GL_RGBA, std::vector<unsigned char>(24, 77), std::vector<unsigned char>(24, 77)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::string name = "image" + std::to_string(c.channels) + ".png";
        ModelFixtures::writePng(dir, name, 3, 2, c.channels, c.file);
        const GLuint id = TextureFromFile(name.c_str(), dir.path().string());
        GLint internalFormat = 0, minFilter = 0, levelOneWidth = 0;
        glGetTextureLevelParameteriv(id, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        glGetTextureParameteriv(id, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTextureLevelParameteriv(id, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(levelOneWidth, 1); // the mipmap chain exists
        std::vector<unsigned char> read(c.texels.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureImage(id, 0, c.format, GL_UNSIGNED_BYTE, GLsizei(read.size()), read.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(read, c.texels);
        EXPECT_EQ(GLenum(internalFormat), c.format);
    }
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4); // restored for everyone else's uploads
}

TEST(ModelImport, BadModelFilesLeaveAnEmptyModel)
{
    GlContext::hidden();
    TempDir dir;
    const std::string good = ModelFixtures::writeTwoBoneGltf(dir);
    std::ifstream in(good, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dir.write("empty.obj", "");
    dir.write("truncated.gltf", text.substr(0, text.size() / 2));
    dir.write("garbage.gltf", std::string("\x13\x88\xff\x00 not a model \x01\x02", 20));
    dir.write("badindex.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    for (const char* name : {"missing.gltf", "empty.obj", "truncated.gltf", "garbage.gltf", "badindex.obj"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        AnimatedModel model((dir.path() / name).string(), glm::vec3(0, 0, 1));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("ERROR::ASSIMP:: ", 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_TRUE(model.meshes.empty());
        EXPECT_FALSE(model.hasClip());
    }
}

// A FIFO with no writer in place of a model, of a file it names or of one of its images must
// cost a message, never a start-up that waits for a writer forever.
TEST(ModelImport, FifosInPlaceOfModelFilesAreNotOpened)
{
    GlContext::hidden();
    struct Case {
        const char* fifo; // inside models/pair
        const char* message;
    };
    const Case cases[] = {
        {"pair.obj", "ERROR::ASSIMP:: {dir}/pair.obj: is not a regular file\n"},
        {"pair.mtl", nullptr}, // the importer goes on without materials; what it says is its own
        {"shine.png", "Texture failed to load at path: shine.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        TempDir dir;
        writeTwoMaterialObj(dir, "models/pair");
        const std::filesystem::path folder = dir.path() / "models/pair";
        std::filesystem::remove(folder / c.fifo);
        ASSERT_EQ(0, mkfifo((folder / c.fifo).c_str(), 0600));
        testing::internal::CaptureStdout();
        AnimatedModel model((folder / "pair.obj").string(), glm::vec3(0, 0, 1));
        std::string out = testing::internal::GetCapturedStdout();
        if (c.message) {
            std::string expected = c.message;
            if (const auto at = expected.find("{dir}"); at != std::string::npos)
                expected.replace(at, 5, folder.string());
            EXPECT_EQ(out, expected);
        }
        EXPECT_EQ(model.meshes.empty(), c.fifo == std::string("pair.obj"));
    }
}
