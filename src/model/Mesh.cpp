/*
 * Uploads a mesh to GL buffers once, at construction, and draws it with its textures. setupMesh
 * records the buffers and the vertex layout in a vertex array, so draw needs just that array and
 * the samplers set by bindTextures. The vertex layout is described apart from the upload, so
 * another vertex array over Vertex data can use the same description.
 */
#include "model/Mesh.h"

#include "gpu/Shader.h"

#include <GL/glew.h>

#include <utility>

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<unsigned int> indices, std::vector<Texture> textures)
    : vertices(std::move(vertices)), indices(std::move(indices)), textures(std::move(textures))
{
    // The parameters hide the members of the same name and have been moved from by now; setupMesh
    // reads the members.
    setupMesh();
}

namespace {

// The stride is a whole Vertex because the attributes are interleaved; GL takes the byte offset
// into the bound buffer in the form of a pointer.
void floatAttribute(GLuint location, GLint components, std::size_t offset)
{
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
}

} // namespace

void Mesh::setupMesh()
{
    glGenVertexArrays(1, &VAO);
    glGenBuffers(1, &VBO);
    glGenBuffers(1, &EBO);
    glBindVertexArray(VAO);

    glBindBuffer(GL_ARRAY_BUFFER, VBO);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    // The vertex array stores this binding, so it has to be made while VAO is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, EBO);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned int)), indices.data(),
                 GL_STATIC_DRAW);
    // Each attribute captures the GL_ARRAY_BUFFER bound at this moment, so VBO must still be bound
    // here.
    describeVertices();
    glBindVertexArray(0);
}

void Mesh::describeVertices()
{
    floatAttribute(0, 3, offsetof(Vertex, position));
    floatAttribute(1, 3, offsetof(Vertex, normal));
    floatAttribute(2, 2, offsetof(Vertex, texCoords));
    floatAttribute(3, 3, offsetof(Vertex, tangent));
    floatAttribute(4, 3, offsetof(Vertex, bitangent));
    // Bone indices select matrices in "gBones": they must reach the program as integers.
    glEnableVertexAttribArray(5);
    glVertexAttribIPointer(5, 4, GL_INT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, boneIds)));
    floatAttribute(6, 4, offsetof(Vertex, boneWeights));
}

void Mesh::draw(Shader& shader)
{
    bindTextures(shader);
    glBindVertexArray(VAO);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    // bindTextures leaves the last texture's unit active; later texture calls that name no unit
    // expect unit 0.
    glActiveTexture(GL_TEXTURE0);
}

void Mesh::bindTextures(Shader& shader)
{
    // Numbering restarts per call and per family, so a program always finds its first
    // diffuse map as texture_diffuse1 whatever unit it sits on.
    unsigned int diffuseNr = 1;
    unsigned int specularNr = 1;
    unsigned int normalNr = 1;
    unsigned int heightNr = 1;
    for (unsigned int i = 0; i < textures.size(); ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        const std::string& type = textures[i].type;
        std::string number;
        if (type == "texture_diffuse")
            number = std::to_string(diffuseNr++);
        else if (type == "texture_specular")
            number = std::to_string(specularNr++);
        else if (type == "texture_normal")
            number = std::to_string(normalNr++);
        else if (type == "texture_height")
            number = std::to_string(heightNr++);
        // Textures of type diffuse, diffuse, specular become texture_diffuse1 on unit 0,
        // texture_diffuse2 on unit 1 and texture_specular1 on unit 2. A name the program lacks
        // gives location -1, which GL ignores.
        glUniform1i(glGetUniformLocation(shader.ID, (type + number).c_str()), GLint(i));
        glBindTexture(GL_TEXTURE_2D, textures[i].id);
    }
}
