/*
 * Checks what a Mesh hands to GL and what its draw does to the surrounding state. One test reads
 * the vertex buffer and attribute layout back; the others draw with a program of fourteen samplers
 * and compare sampler values, texture bindings and one drawn pixel. State is set to recognisable
 * values before a draw, so that what the draw writes, or leaves alone, can be told apart.
 */
#include "ModelFixtures.h"
#include "gpu/Shader.h"
#include "model/Mesh.h"
#include "support/GlContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Samples every sampler so that none is optimised away.
const char* manySamplers = R"(#version 450 core
out vec4 color;
uniform sampler2D texture_diffuse1, texture_diffuse2, texture_diffuse3, texture_diffuse4, texture_diffuse5,
    texture_diffuse6, texture_diffuse7, texture_diffuse8, texture_diffuse9, texture_diffuse10;
uniform sampler2D texture_specular1, texture_normal1, texture_height1, texture_mask;
void main() {
    vec2 uv = vec2(0.5);
    color = texture(texture_diffuse1, uv) + texture(texture_diffuse2, uv) + texture(texture_diffuse3, uv)
        + texture(texture_diffuse4, uv) + texture(texture_diffuse5, uv) + texture(texture_diffuse6, uv)
        + texture(texture_diffuse7, uv) + texture(texture_diffuse8, uv) + texture(texture_diffuse9, uv)
        + texture(texture_diffuse10, uv) + texture(texture_specular1, uv) + texture(texture_normal1, uv)
        + texture(texture_height1, uv) + texture(texture_mask, uv);
}
)";

// Makes a texture of the single colour 10, 20, 30. It binds on whichever unit is active and leaves
// that unit's 2D binding at 0, so callers set up their own bindings afterwards.
GLuint onePixelTexture()
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const unsigned char texel[4] = {10, 20, 30, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

// One triangle covering the whole viewport.
std::vector<Vertex> coveringTriangle()
{
    // The long edge runs along x + y = 2 and just touches the corner (1, 1), so the whole square
    // from -1 to 1 is covered. Vertex{} zeroes the other fields.
    std::vector<Vertex> vertices(3, Vertex{});
    vertices[0].position = {-1, -1, 0};
    vertices[1].position = {3, -1, 0};
    vertices[2].position = {-1, 3, 0};
    return vertices;
}

GLint uniformInt(GLuint program, const char* name)
{
    // Stays -1 if the query fails, which no expected value equals.
    GLint value = -1;
    glGetUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
}

GLint boundTexture(GLuint unit)
{
    GLint id = 0;
    // The binding query answers for the active unit only, so the unit is selected first.
    // Afterwards unit 0 is active, whichever was before.
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
    glActiveTexture(GL_TEXTURE0);
    return id;
}

} // namespace

TEST(Mesh, UploadsTheVertexContract)
{
    GlContext::hidden();
    std::vector<Vertex> vertices = coveringTriangle();
    for (int v = 0; v < 3; ++v) {
        // Values differ per vertex and reach the last bone slot, so a shifted or shortened upload
        // shows up. Vertex 2 gets normal z = 2 and bone id 72.
        vertices[v].normal = {0, 0, float(v)};
        vertices[v].texCoords = {0.25f, float(v)};
        vertices[v].boneIds[3] = 70 + v;
        vertices[v].boneWeights[3] = 0.5f;
    }
    Mesh mesh(vertices, {0, 1, 2}, {});

    std::vector<Vertex> uploaded(3);
    glGetNamedBufferSubData(mesh.VBO, 0, 3 * sizeof(Vertex), uploaded.data());
    // Compares whole structs byte by byte. That works because the fields fill all 88 bytes and
    // leave no padding with undefined contents.
    EXPECT_EQ(std::memcmp(uploaded.data(), vertices.data(), 3 * sizeof(Vertex)), 0);
    GLint elements = 0;
    // The element buffer binding is part of the vertex array's state, so binding the vertex array
    // for a draw brings the indices with it.
    glGetVertexArrayiv(mesh.VAO, GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(GLuint(elements), mesh.EBO);

    // Each offset is the one before plus that field's size: 12 bytes for three floats, 8 for two,
    // 16 for four. The last field starts at 72 and ends at 88, the stride. Location 5 must be an
    // integer attribute, because the shaders read bone ids as ivec4 and a float attribute would
    // give undefined values there.
    const struct { GLuint location; GLint size; GLenum type; bool integer; std::uintptr_t offset; } layout[] = {
        {0, 3, GL_FLOAT, false, 0},  {1, 3, GL_FLOAT, false, 12}, {2, 2, GL_FLOAT, false, 24},
        {3, 3, GL_FLOAT, false, 32}, {4, 3, GL_FLOAT, false, 44}, {5, 4, GL_INT, true, 56},
        {6, 4, GL_FLOAT, false, 72}};
    // The attribute queries below read the vertex array that is bound.
    glBindVertexArray(mesh.VAO);
    for (const auto& a : layout) {
        SCOPED_TRACE(a.location);
        GLint enabled = 0, size = 0, type = 0, integer = -1, normalized = -1, stride = 0;
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(a.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(enabled, GL_TRUE);
        EXPECT_EQ(size, a.size);
        EXPECT_EQ(GLenum(type), a.type);
        EXPECT_EQ(integer != 0, a.integer);
        EXPECT_EQ(normalized, GL_FALSE);
        EXPECT_EQ(stride, 88);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), a.offset);
    }
    glBindVertexArray(0);
}

TEST(Mesh, NamesSamplersPerFamilyOnConsecutiveUnits)
{
    GlContext::hidden();
    TempDir dir;
    auto shader = ModelFixtures::program(dir, ModelFixtures::positionOnlyVertex, manySamplers);
    std::vector<Texture> textures;
    // Ten of one family, so that a number with two digits occurs as well.
    for (int i = 0; i < 10; ++i)
        textures.push_back({onePixelTexture(), "texture_diffuse", "d" + std::to_string(i)});
    // Families out of order show that numbering is per family, not per unit.
    textures.insert(textures.begin() + 1, {onePixelTexture(), "texture_specular", "s"});
    textures.push_back({onePixelTexture(), "texture_normal", "n"});
    textures.push_back({onePixelTexture(), "texture_height", "h"});
    textures.push_back({onePixelTexture(), "texture_mask", "m"});
    Mesh mesh(coveringTriangle(), {0, 1, 2}, textures);

    // The unit is the texture's place in the list. The specular one at index 1 moves
    // texture_diffuse2 to unit 2, and the count within the family goes on from there. The mask
    // keeps its name without a number.
    const struct { const char* name; GLint unit; } expected[] = {
        {"texture_diffuse1", 0}, {"texture_specular1", 1}, {"texture_diffuse2", 2}, {"texture_diffuse9", 9},
        {"texture_diffuse10", 10}, {"texture_normal1", 11}, {"texture_height1", 12}, {"texture_mask", 13}};
    // glUniform1i writes to the program in use, so this must come before the loop.
    shader->use();
    // The second draw shows that the numbering starts again at 1; a count carried over would look
    // for texture_diffuse11.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(testing::Message() << "draw call " << call);
        for (const auto& e : expected) // stale values that a second draw must overwrite
            glUniform1i(glGetUniformLocation(shader->ID, e.name), 31);
        // With another unit active and no vertex array bound, the draw has to select both itself.
        glActiveTexture(GL_TEXTURE5);
        glBindVertexArray(0);
        mesh.draw(*shader);
        for (const auto& e : expected) {
            EXPECT_EQ(uniformInt(shader->ID, e.name), e.unit) << e.name;
            // Works as an index too, because texture i goes to unit i.
            EXPECT_EQ(GLuint(boundTexture(GLuint(e.unit))), mesh.textures[std::size_t(e.unit)].id) << e.name;
        }
        GLint active = 0, vao = -1;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        EXPECT_EQ(GLenum(active), GLenum(GL_TEXTURE0));
        EXPECT_EQ(vao, 0);
    }
}

TEST(Mesh, WithoutTexturesLeavesUnitsAndCopiesShareTheGlObjects)
{
    GlContext::hidden();
    TempDir dir;
    auto shader = ModelFixtures::program(dir, ModelFixtures::positionOnlyVertex, manySamplers);
    Mesh mesh(coveringTriangle(), {0, 1, 2}, {});
    // Created before the units are arranged, because onePixelTexture clears a binding.
    const GLuint earlier = onePixelTexture();
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, earlier);
    shader->use();
    // Only this sampler is moved; the others keep the default value 0.
    shader->setInt("texture_diffuse1", 7);
    {
        Mesh copy = mesh; // a temporary copy going away must not delete the shared objects
        EXPECT_EQ(copy.VAO, mesh.VAO);
    }
    // Checked after the copy's scope has ended, when its destructor has run.
    EXPECT_TRUE(glIsVertexArray(mesh.VAO));
    EXPECT_TRUE(glIsBuffer(mesh.VBO));
    EXPECT_TRUE(glIsBuffer(mesh.EBO));

    // Draw into a small target and see the triangle's pixels arrive.
    GLuint target = 0, fbo = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &target);
    glTextureStorage2D(target, 1, GL_RGBA8, 8, 8);
    glCreateFramebuffers(1, &fbo);
    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, 8, 8);
    glClearColor(0, 0, 0, 0);
    // Without a drawn triangle the pixel would keep a red of 0.
    glClear(GL_COLOR_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE3);
    mesh.draw(*shader);
    unsigned char pixel[4] = {};
    // Texel (4, 4) lies near the middle of the 8 by 8 target, well inside the triangle. It is
    // copied to memory here, so the target can be deleted before the checks. Red is the channel to
    // compare: thirteen greens of 20 would add up to 260 and be clamped at 255.
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);

    // texture_diffuse1 reads the empty unit 7 (red 0); the 13 other samplers still point at unit 0,
    // whose texture is still bound: 13 times a red of 10.
    EXPECT_NEAR(pixel[0], 130, 2);
    // A mesh with no textures writes no sampler, so the 7 set above must survive the draw.
    EXPECT_EQ(uniformInt(shader->ID, "texture_diffuse1"), 7);
    EXPECT_EQ(GLuint(boundTexture(0)), earlier);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(GLenum(active), GLenum(GL_TEXTURE0));
}
