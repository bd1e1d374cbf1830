#include "water/Caustics.h"

#include "gpu/ComputeShader.h"
#include "gpu/Shader.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>

#include <stdexcept>

namespace {

GLuint groups(unsigned int items, const ComputeShader& program, int axis)
{
    GLint size[3] = {1, 1, 1};
    glGetProgramiv(program.ID, GL_COMPUTE_WORK_GROUP_SIZE, size);
    return (items + static_cast<unsigned int>(size[axis]) - 1) / static_cast<unsigned int>(size[axis]);
}

GLint location(const ComputeShader& program, const char* name)
{
    return glGetUniformLocation(program.ID, name);
}

} // namespace

Caustics::Caustics(int targetSize, unsigned int gridWidth, unsigned int gridHeight)
    : targetSize(targetSize), gridWidth(gridWidth), gridHeight(gridHeight)
{
    // The splat pass numbers the triangles in 17 bits (a 256 x 256 grid has 130 050).
    if (2ull * (gridWidth - 1) * (gridHeight - 1) > (1ull << 17))
        throw std::invalid_argument("caustics: a surface grid of more than 131072 triangles");
    raysShader = new ComputeShader(raysPath);
    splatShader = new ComputeShader(splatPath);
    glCreateBuffers(1, &landingBuffer);
    glNamedBufferStorage(landingBuffer, static_cast<GLsizeiptr>(2 * sizeof(glm::vec4)) * gridWidth * gridHeight,
                         nullptr, 0);
    glCreateBuffers(1, &splatBuffer);
    glNamedBufferStorage(splatBuffer, static_cast<GLsizeiptr>(sizeof(GLuint)) * targetSize * targetSize, nullptr,
                         GL_DYNAMIC_STORAGE_BIT);
    glCreateBuffers(1, &intensityBuffer);
    glNamedBufferStorage(intensityBuffer, static_cast<GLsizeiptr>(2 * sizeof(float)) * (gridWidth - 1) * (gridHeight - 1),
                         nullptr, 0);
    glCreateVertexArrays(1, &emptyVAO);
}

Caustics::~Caustics()
{
    delete raysShader;
    delete splatShader;
    glDeleteBuffers(1, &landingBuffer);
    glDeleteBuffers(1, &splatBuffer);
    glDeleteBuffers(1, &intensityBuffer);
    glDeleteVertexArrays(1, &emptyVAO);
}

void Caustics::reload()
{
    raysShader->reload();
    splatShader->reload();
}

void Caustics::render(unsigned int state, unsigned int environment, const glm::mat4& lightSpaceMatrix,
                      const glm::vec3& lightDirection, Shader& resolve)
{
    // No light has landed anywhere yet: the largest value loses every atomicMin.
    const GLuint nothing = 0xffffffffu;
    glClearNamedBufferData(splatBuffer, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &nothing);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, landingBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, splatBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, intensityBuffer);
    glBindTextureUnit(0, state);
    glBindTextureUnit(1, environment);
    const glm::ivec2 grid(static_cast<int>(gridWidth), static_cast<int>(gridHeight));

    // A program that failed to build leaves the target dark until a reload succeeds.
    if (raysShader->ID != 0 && splatShader->ID != 0) {
        raysShader->use();
        glUniform1i(location(*raysShader, "tex"), 0);
        glUniform1i(location(*raysShader, "environment"), 1);
        glUniformMatrix4fv(location(*raysShader, "lightSpaceMatrix"), 1, GL_FALSE, glm::value_ptr(lightSpaceMatrix));
        glUniform3fv(location(*raysShader, "light.direction"), 1, glm::value_ptr(lightDirection));
        glUniform2iv(location(*raysShader, "gridSize"), 1, glm::value_ptr(grid));
        glDispatchCompute(groups(gridWidth, *raysShader, 0), groups(gridHeight, *raysShader, 1), 1);
        // The splat pass reads the landings as a storage buffer.
        glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);

        splatShader->use();
        glUniform2iv(location(*splatShader, "gridSize"), 1, glm::value_ptr(grid));
        glUniform1i(location(*splatShader, "targetSize"), targetSize);
        glDispatchCompute(groups(gridWidth - 1, *splatShader, 0), groups(gridHeight - 1, *splatShader, 1), 1);
        // The resolve reads the splat and the intensities as storage buffers.
        glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    }

    // Every texel is written once and replaces what the last frame left (the target is not
    // cleared): the depth buffer has nothing to add, and blending, which the passes before may
    // leave on, would keep the old light wherever a source writes alpha below 1.
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    resolve.use();
    resolve.setInt("targetSize", targetSize);
    glBindVertexArray(emptyVAO);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    if (blend)
        glEnable(GL_BLEND);
}
