/*
 * Draws many copies of a model at several levels of detail through indirect draws. The constructor
 * appends coarser versions of each mesh to its own vertices and indices and records where each
 * version starts. upload then lays the copies' matrices end to end by level in one buffer shared
 * by the meshes, and writes per mesh one command for each level, joining an index range to a range
 * of copies. draw issues those commands with the source model's textures, so that model must
 * outlive this object and keep its meshes in the same order.
 */
#include "model/ModelInstances.h"

#include "gpu/Shader.h"
#include "model/AnimatedModel.h"
#include "model/CoarseMesh.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

// Merge cells of the coarser levels, as fractions of the model's longest side: a tenth keeps
// the outline of a body and its larger fins, a quarter only the body, a half a rough
// spindle for copies a few pixels long.
constexpr std::array<float, ModelInstances::levelCount> cellFraction = {0.0f, 0.1f, 0.25f, 0.5f};

// The layout glMultiDrawElementsIndirect reads.
struct DrawCommand {
    // Field order and widths are fixed by GL. firstIndex counts indices, not bytes, and baseVertex
    // is added to each index read.
    GLuint count;
    GLuint instanceCount;
    GLuint firstIndex;
    GLint baseVertex;
    GLuint baseInstance;
};

// Without vertices the size is minus infinity on each axis, and the 0 in the maximum makes the
// result 0.
float longestSide(const AnimatedModel& model)
{
    glm::vec3 low(INFINITY), high(-INFINITY);
    for (const Mesh& mesh : model.meshes) {
        for (const Vertex& vertex : mesh.vertices) {
            low = glm::min(low, vertex.position);
            high = glm::max(high, vertex.position);
        }
    }
    const glm::vec3 size = high - low;
    return std::max({size.x, size.y, size.z, 0.0f});
}

} // namespace

ModelInstances::ModelInstances(AnimatedModel* model) : source(model)
{
    glGenBuffers(1, &copyBuffer);
    glGenBuffers(1, &layerBuffer);
    side = longestSide(*source);
    for (const Mesh& mesh : source->meshes) {
        std::vector<Vertex> vertices = mesh.vertices;
        std::vector<unsigned int> indices = mesh.indices;
        MeshLevels levels;
        levels.indexCount[0] = static_cast<unsigned int>(indices.size());
        for (int level = 1; level < levelCount; ++level) {
            // A side of 0 would give a cell size of 0, by which cluster divides, so such a mesh is
            // repeated unchanged. A side of 20 gives cells of 2, 5 and 10.
            const CoarseMesh coarse = side > 0.0f ? CoarseMesh::cluster(mesh.vertices, mesh.indices,
                                                                        side * cellFraction[level])
                                                  : CoarseMesh{mesh.vertices, mesh.indices};
            // Both starts are taken before appending. For a mesh of 1000 vertices and 3000
            // indices, level 1 starts at index 3000 with base vertex 1000, so its own indices can
            // keep counting from 0.
            levels.firstIndex[level] = static_cast<unsigned int>(indices.size());
            levels.baseVertex[level] = static_cast<unsigned int>(vertices.size());
            levels.indexCount[level] = static_cast<unsigned int>(coarse.indices.size());
            vertices.insert(vertices.end(), coarse.vertices.begin(), coarse.vertices.end());
            indices.insert(indices.end(), coarse.indices.begin(), coarse.indices.end());
        }

        glGenVertexArrays(1, &levels.array);
        glGenBuffers(1, &levels.vertexBuffer);
        glGenBuffers(1, &levels.indexBuffer);
        glGenBuffers(1, &levels.commandBuffer);
        glBindVertexArray(levels.array);
        glBindBuffer(GL_ARRAY_BUFFER, levels.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
        Mesh::describeVertices();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, levels.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned int)), indices.data(),
                     GL_STATIC_DRAW);
        // A mat4 attribute takes four locations, one column each, advancing once per copy; the
        // base instance of each command starts its level's copies.
        glBindBuffer(GL_ARRAY_BUFFER, copyBuffer);
        for (unsigned int column = 0; column < 4; ++column) {
            const GLuint location = matrixLocation + column;
            glEnableVertexAttribArray(location);
            // The attribute refers to the buffer by name, so upload can give copyBuffer new
            // storage later without describing it again.
            glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<const void*>(column * sizeof(glm::vec4)));
            glVertexAttribDivisor(location, 1);
        }
        glBindBuffer(GL_ARRAY_BUFFER, layerBuffer);
        glEnableVertexAttribArray(layerLocation);
        glVertexAttribIPointer(layerLocation, 1, GL_INT, sizeof(GLint), nullptr);
        glVertexAttribDivisor(layerLocation, 1);
        glBindVertexArray(0);
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, levels.commandBuffer);
        // This reserves room for one command per level; upload fills it in.
        glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof(DrawCommand) * levelCount, nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        meshes.push_back(levels);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

ModelInstances::~ModelInstances()
{
    for (MeshLevels& levels : meshes) {
        glDeleteVertexArrays(1, &levels.array);
        const GLuint buffers[] = {levels.vertexBuffer, levels.indexBuffer, levels.commandBuffer};
        glDeleteBuffers(3, buffers);
    }
    glDeleteBuffers(1, &copyBuffer);
    glDeleteBuffers(1, &layerBuffer);
}

std::size_t ModelInstances::triangles(int level) const
{
    std::size_t total = 0;
    for (const MeshLevels& levels : meshes)
        total += levels.indexCount[static_cast<std::size_t>(level)] / 3;
    return total;
}

void ModelInstances::upload(const Copies& copies, const Layers* layers)
{
    std::size_t total = 0;
    for (int level = 0; level < levelCount; ++level) {
        // Copies of 3, 0, 5 and 2 per level start at 0, 3, 3 and 8, with a total of 10.
        copyStart[level] = total;
        copyCount[level] = copies[level].size();
        total += copies[level].size();
    }
    glBindBuffer(GL_ARRAY_BUFFER, copyBuffer);
    if (total > capacity) {
        // Room for growth, so a swarm that grows a little does not reallocate every frame.
        capacity = total + total / 2;
        // New storage loses the old matrices, which is harmless because every level with copies is
        // rewritten below. A total of 10 reserves room for 15.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(glm::mat4)), nullptr, GL_STREAM_DRAW);
        glNamedBufferData(layerBuffer, GLsizeiptr(capacity * sizeof(GLint)), nullptr, GL_STREAM_DRAW);
    }
    for (int level = 0; level < levelCount; ++level) {
        if (copyCount[level] == 0)
            continue;
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(copyStart[level] * sizeof(glm::mat4)),
                        GLsizeiptr(copyCount[level] * sizeof(glm::mat4)), copies[level].data());
        // Layers are written for a level just when there is one per copy; a list of another length
        // is skipped.
        if (layers && (*layers)[level].size() == copyCount[level])
            glNamedBufferSubData(layerBuffer, GLintptr(copyStart[level] * sizeof(GLint)),
                                 GLsizeiptr(copyCount[level] * sizeof(GLint)), (*layers)[level].data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    for (const MeshLevels& levels : meshes) {
        // The meshes share the same copy ranges and differ in their index ranges. A level without
        // copies gets an instance count of 0 and draws nothing.
        DrawCommand commands[levelCount];
        for (int level = 0; level < levelCount; ++level)
            commands[level] = {levels.indexCount[level], GLuint(copyCount[level]), levels.firstIndex[level],
                               GLint(levels.baseVertex[level]), GLuint(copyStart[level])};
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, levels.commandBuffer);
        glBufferSubData(GL_DRAW_INDIRECT_BUFFER, 0, sizeof(commands), commands);
    }
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void ModelInstances::draw(Shader& shader)
{
    // This also covers a draw before the first upload, when the command buffers have no contents
    // yet.
    if (std::all_of(copyCount.begin(), copyCount.end(), [](std::size_t n) { return n == 0; }))
        return;
    shader.setInt("instanced", 1);
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        // meshes[m] was built from source->meshes[m], so the same index finds the matching
        // textures.
        source->meshes[m].bindTextures(shader);
        glBindVertexArray(meshes[m].array);
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, meshes[m].commandBuffer);
        // The null pointer means offset 0 in the bound command buffer, and the stride of 0 means
        // the commands are tightly packed.
        glMultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT, nullptr, levelCount, 0);
    }
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    shader.setInt("instanced", 0);
}
