#include "water/Caustics.h"

#include "gpu/ComputeShader.h"
#include "gpu/Shader.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

GLint location(const ComputeShader& program, const char* name)
{
    return glGetUniformLocation(program.ID, name);
}

} // namespace

Caustics::Caustics(int targetSize, unsigned int gridWidth, unsigned int gridHeight, const glm::mat4& pool)
    : targetSize(targetSize), pool(pool), lastRegion(0, 0, targetSize, targetSize), gridWidth(gridWidth),
      gridHeight(gridHeight)
{
    // The splat pass numbers the triangles in 17 bits (a 256 x 256 grid has 130 050).
    if (2ull * (gridWidth - 1) * (gridHeight - 1) > (1ull << 17))
        throw std::invalid_argument("caustics: a surface grid of more than 131072 triangles");
    raysShader = new ComputeShader(raysPath);
    splatShader = new Shader(splatVertexPath, splatFragmentPath);
    const glm::ivec2 cells = glm::ivec2(static_cast<int>(gridWidth), static_cast<int>(gridHeight)) - 1;
    splatBlocks = (cells + splatBlock - 1) / splatBlock;
    glCreateFramebuffers(1, &splatFBO);
    glNamedFramebufferParameteri(splatFBO, GL_FRAMEBUFFER_DEFAULT_WIDTH, splatBlocks.x * splatTile);
    glNamedFramebufferParameteri(splatFBO, GL_FRAMEBUFFER_DEFAULT_HEIGHT, splatBlocks.y * splatTile);
    glCreateBuffers(1, &rowCounter);
    glNamedBufferStorage(rowCounter, sizeof(GLuint), nullptr, GL_DYNAMIC_STORAGE_BIT);
    glCreateBuffers(1, &landingBuffer);
    glNamedBufferStorage(landingBuffer, static_cast<GLsizeiptr>(2 * sizeof(glm::vec4)) * gridWidth * gridHeight,
                         nullptr, 0);
    // Nothing has landed in either splat yet: the first resolve reads the whole target.
    const GLuint nothing = 0xffffffffu;
    const GLsizeiptr splatBytes = static_cast<GLsizeiptr>(sizeof(GLuint)) * targetSize * targetSize;
    const GLbitfield mapping = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glCreateBuffers(2, splatBuffers);
    for (int k = 0; k < 2; ++k) {
        glNamedBufferStorage(splatBuffers[k], splatBytes, nullptr, GL_DYNAMIC_STORAGE_BIT | mapping);
        glClearNamedBufferData(splatBuffers[k], GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &nothing);
        splatTexels[k] = static_cast<GLuint*>(glMapNamedBufferRange(splatBuffers[k], 0, splatBytes, mapping));
    }
    glCreateBuffers(1, &intensityBuffer);
    glNamedBufferStorage(intensityBuffer, static_cast<GLsizeiptr>(2 * sizeof(float)) * (gridWidth - 1) * (gridHeight - 1),
                         nullptr, 0);
    glCreateTextures(GL_TEXTURE_BUFFER, 1, &landingTexture);
    glTextureBuffer(landingTexture, GL_RGBA32F, landingBuffer);
    glCreateTextures(GL_TEXTURE_BUFFER, 2, splatTextures);
    for (int k = 0; k < 2; ++k)
        glTextureBuffer(splatTextures[k], GL_R32UI, splatBuffers[k]);
    glCreateTextures(GL_TEXTURE_BUFFER, 1, &intensityTexture);
    glTextureBuffer(intensityTexture, GL_R32F, intensityBuffer);
    glCreateVertexArrays(1, &emptyVAO);
}

Caustics::~Caustics()
{
    delete raysShader;
    delete splatShader;
    glDeleteBuffers(1, &landingBuffer);
    glDeleteBuffers(1, &rowCounter);
    for (int k = 0; k < 2; ++k) {
        glUnmapNamedBuffer(splatBuffers[k]);
        glDeleteSync(resolveFences[k]);
    }
    glDeleteBuffers(2, splatBuffers);
    glDeleteFramebuffers(1, &splatFBO);
    glDeleteBuffers(1, &intensityBuffer);
    glDeleteTextures(1, &landingTexture);
    glDeleteTextures(2, splatTextures);
    glDeleteTextures(1, &intensityTexture);
    glDeleteVertexArrays(1, &emptyVAO);
}

void Caustics::reload()
{
    raysShader->reload();
    splatShader->reload();
}

void Caustics::drawSplat(const glm::ivec4& region)
{
    GLint target = 0;
    GLint viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Without attachments nothing but culling and the scissor can drop a fragment, and every
    // one of them is a cell.
    const GLboolean cull = glIsEnabled(GL_CULL_FACE);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, splatFBO);
    glViewport(0, 0, splatBlocks.x * splatTile, splatBlocks.y * splatTile);
    splatShader->use();
    splatShader->setInt("landings", 4);
    glBindTextureUnit(4, landingTexture);
    const glm::ivec2 grid(static_cast<int>(gridWidth), static_cast<int>(gridHeight));
    glUniform2iv(glGetUniformLocation(splatShader->ID, "gridSize"), 1, glm::value_ptr(grid));
    glUniform2iv(glGetUniformLocation(splatShader->ID, "blocks"), 1, glm::value_ptr(splatBlocks));
    splatShader->setInt("targetSize", targetSize);
    glUniform4iv(glGetUniformLocation(splatShader->ID, "region"), 1, glm::value_ptr(region));
    glBindVertexArray(emptyVAO);
    glDrawArrays(GL_TRIANGLES, 0, 3 * splatBlocks.x * splatBlocks.y);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (cull)
        glEnable(GL_CULL_FACE);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

glm::ivec4 Caustics::poolRegion(const glm::mat4& lightSpaceMatrix) const
{
    glm::vec2 lowest(std::numeric_limits<float>::max()), highest(-std::numeric_limits<float>::max());
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 local((corner & 1) - 0.5f, ((corner >> 1) & 1) - 0.5f, ((corner >> 2) & 1) - 0.5f, 1.0f);
        const glm::vec4 light = lightSpaceMatrix * pool * local;
        const glm::vec2 texel = (glm::vec2(light) / light.w * 0.5f + 0.5f) * static_cast<float>(targetSize);
        lowest = glm::min(lowest, texel);
        highest = glm::max(highest, texel);
    }
    // A texel of margin each way: the lighting pass's taps reach past the last lit texel.
    const glm::vec2 size(static_cast<float>(targetSize));
    const glm::vec2 from = glm::clamp(glm::floor(lowest) - 1.0f, glm::vec2(0.0f), size);
    const glm::vec2 to = glm::clamp(glm::ceil(highest) + 1.0f, glm::vec2(0.0f), size);
    return glm::ivec4(glm::ivec2(from), glm::ivec2(to));
}

void Caustics::render(unsigned int state, unsigned int environment, const glm::mat4& lightSpaceMatrix,
                      const glm::vec3& lightDirection, Shader& resolve)
{
    // The splat lands only inside the pool's square; the resolve also darkens what last frame's
    // square covered and this one does not (the light does not move in the scene, so the two are
    // the same but for a change of light).
    const glm::ivec4 region = poolRegion(lightSpaceMatrix);
    const glm::ivec4 resolved(glm::min(glm::ivec2(region), glm::ivec2(lastRegion)),
                              glm::max(glm::ivec2(region.z, region.w), glm::ivec2(lastRegion.z, lastRegion.w)));
    // This frame's splat holds nothing: the last frame but one's resolve was followed by its clear.
    const int splat = current;
    current = 1 - current;
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, landingBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, splatBuffers[splat]);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, intensityBuffer);
    glBindTextureUnit(0, state);
    glBindTextureUnit(1, environment);
    const glm::ivec2 grid(static_cast<int>(gridWidth), static_cast<int>(gridHeight));

    // A program that failed to build leaves the target dark until a reload succeeds.
    if (raysShader->ID != 0) {
        raysShader->use();
        glUniform1i(location(*raysShader, "tex"), 0);
        glUniform1i(location(*raysShader, "environment"), 1);
        glUniformMatrix4fv(location(*raysShader, "lightSpaceMatrix"), 1, GL_FALSE, glm::value_ptr(lightSpaceMatrix));
        glUniform3fv(location(*raysShader, "light.direction"), 1, glm::value_ptr(lightDirection));
        glUniform2iv(location(*raysShader, "gridSize"), 1, glm::value_ptr(grid));
        // Only this dispatch uses the counter, so the clear is a store that waits for nothing.
        const GLuint first = 0;
        glClearNamedBufferData(rowCounter, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &first);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, rowCounter);
        glDispatchCompute(rayGroups, 1, 1);
        // The splat pass reads the landings through a buffer texture.
        glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT);
        drawSplat(region);
        splattedRows[splat] = glm::ivec2(region.y, region.w);
        // The resolve reads the splat and the intensities through buffer textures.
        glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT);
    }

    // Every texel of the square is written once and replaces what the last frame left (the
    // target is not cleared): the depth buffer has nothing to add, and blending, which the
    // passes before may leave on, would keep the old light wherever a source writes alpha below 1.
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    resolve.use();
    resolve.setInt("targetSize", targetSize);
    resolve.setInt("splat", 2);
    resolve.setInt("intensities", 3);
    const glm::vec4 corners = glm::vec4(resolved) / static_cast<float>(targetSize) * 2.0f - 1.0f;
    glUniform4fv(glGetUniformLocation(resolve.ID, "region"), 1, glm::value_ptr(corners));
    glBindTextureUnit(2, splatTextures[splat]);
    glBindTextureUnit(3, intensityTexture);
    glBindVertexArray(emptyVAO);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDeleteSync(resolveFences[splat]);
    resolveFences[splat] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    lastRegion = region;
    // The clear is a memset on this thread: with the resolve's rasterising started, it costs the
    // frame nothing while the other splat is being read. Only the rows its splat could reach: no
    // light lands beyond them (the largest value, all ones, loses every atomicMin). That splat's
    // resolve was the last frame's, long done.
    glFlush();
    const glm::ivec2 rows = splattedRows[current];
    if (rows.y > rows.x) {
        if (resolveFences[current])
            glClientWaitSync(resolveFences[current], GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        const std::size_t row = sizeof(GLuint) * static_cast<std::size_t>(targetSize);
        std::memset(splatTexels[current] + static_cast<std::size_t>(rows.x) * targetSize, 0xff,
                    row * static_cast<std::size_t>(rows.y - rows.x));
        splattedRows[current] = glm::ivec2(0);
    }
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    if (blend)
        glEnable(GL_BLEND);
}
