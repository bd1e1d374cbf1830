#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <string>
#include <vector>

class Shader;

// One vertex as every model program reads it. The memory image is uploaded unchanged, so the
// field order and widths are the attribute contract (locations 0 to 6) of all model shaders.
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 texCoords;
    glm::vec3 tangent;
    glm::vec3 bitangent;
    int boneIds[4];       // slot k pairs with boneWeights[k]; an empty slot has weight 0
    float boneWeights[4];
};

static_assert(sizeof(Vertex) == 88, "Vertex is uploaded as 88 packed bytes");
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, normal) == 12);
static_assert(offsetof(Vertex, texCoords) == 24);
static_assert(offsetof(Vertex, tangent) == 32);
static_assert(offsetof(Vertex, bitangent) == 44);
static_assert(offsetof(Vertex, boneIds) == 56);
static_assert(offsetof(Vertex, boneWeights) == 72);

// A 2D texture of a material. `type` is the sampler family ("texture_diffuse", "texture_specular",
// "texture_normal", "texture_height"); `path` is the name the material gives, the cache key.
struct Texture {
    unsigned int id;
    std::string type;
    std::string path;
};

// An indexed triangle list on the GPU with the textures its fragment program samples.
// Copies share the GL names: nothing is deleted when a Mesh goes away, because the importer
// builds meshes as temporaries and moves them into the model.
class Mesh {
public:
    std::vector<Vertex> vertices;
    std::vector<unsigned int> indices;
    std::vector<Texture> textures; // texture i is bound to unit i
    unsigned int VAO = 0;
    unsigned int VBO = 0;
    unsigned int EBO = 0;

    // Uploads at once: needs a current GL context.
    Mesh(std::vector<Vertex> vertices, std::vector<unsigned int> indices, std::vector<Texture> textures);

    void setupMesh();
    // Binds the textures under numbered sampler names and draws; `shader` must already be in use.
    void draw(Shader& shader);
    // The textures of draw, for a caller that draws the mesh's buffers itself.
    void bindTextures(Shader& shader);
    // Describes the Vertex layout (locations 0 to 6) of the bound GL_ARRAY_BUFFER to the bound
    // vertex array.
    static void describeVertices();
};
