#pragma once

#include <glm/glm.hpp>

class ComputeShader;
class Shader;
typedef struct __GLsync* GLsync;

// The caustics of a surface grid, in three passes: a compute pass follows every vertex's
// refracted light ray to where it lands, a drawing pass whose fragments are the mesh's cells
// walks their triangles between the landing points and keeps, per target texel, the triangle
// nearest the light that covers it, and the caller's resolve program (water/caustics.vert and
// .frag) writes that into the bound target. Drawing the 130 000 triangles through the rasteriser instead costs its single-threaded
// triangle setup, several times the whole pass. Light only lands in the pool, which covers part
// of the light's view: the splat and the resolve keep to the square of texels the pool can reach
// (and the resolve to the last frame's square as well, to darken what it left), so the texels
// beyond keep the dark the first frame gave them.
class Caustics {
public:
    static constexpr const char* raysPath = "assets/shaders/water/caustics-rays.comp";
    static constexpr const char* splatVertexPath = "assets/shaders/water/caustics-splat.vert";
    static constexpr const char* splatFragmentPath = "assets/shaders/water/caustics-splat.frag";

    ComputeShader* raysShader = nullptr;
    Shader* splatShader = nullptr;

    // Needs a current GL context; `targetSize` is the side of the square target in texels;
    // `pool` places the cube from -0.5 to 0.5 around every receiver the light can reach.
    // Throws when the splat's program does not build, as the other drawing programs do.
    Caustics(int targetSize, unsigned int gridWidth, unsigned int gridHeight, const glm::mat4& pool);
    Caustics(const Caustics&) = delete;
    Caustics& operator=(const Caustics&) = delete;
    ~Caustics();

    void reload();
    // Renders into the bound framebuffer, whose viewport must cover the target (both are given
    // back as they were after the splat's own target was drawn). The water state
    // is bound on unit 0 and `environment` (the receivers seen from the light) goes to unit 1;
    // `resolve` is used with its uniforms written here, and reads the splat and the intensities
    // as buffer textures on units 2 and 3, and "region" (the rectangle it must cover: x and y
    // from, x and y to, in [-1, 1]). Depth testing and blending are off while the resolve draws and are
    // restored afterwards.
    void render(unsigned int state, unsigned int environment, const glm::mat4& lightSpaceMatrix,
                const glm::vec3& lightDirection, Shader& resolve);

private:
    // The splat pass over `region` (see poolRegion) into the splat bound to binding 1.
    void drawSplat(const glm::ivec4& region);
    // The texels whose light-space square covers the pool's corners (x and y from, x and y to,
    // exclusive).
    glm::ivec4 poolRegion(const glm::mat4& lightSpaceMatrix) const;

    int targetSize;
    glm::mat4 pool;
    // Besides the pool's square, what the next resolve must write: the square the last one may
    // have lit, at first the whole target, whose texels start undefined.
    glm::ivec4 lastRegion;
    unsigned int gridWidth;
    unsigned int gridHeight;
    unsigned int landingBuffer = 0;
    // The rays' next row of vertices (see caustics-rays.comp), 0 before each pass, and how
    // many work groups take rows: more than the software rasteriser runs threads.
    unsigned int rowCounter = 0;
    static constexpr unsigned int rayGroups = 64;
    // Two splats in turn, so that the one the next frame uses is cleared while the resolve still
    // reads this frame's; the rows each was last splatted over (from, to), which its clear resets.
    // The clear writes through a mapping kept for the splats' whole life: asked of the driver, a
    // clear of a buffer that an earlier draw used waits for everything queued, here this frame's
    // resolve. Instead each splat's last resolve leaves a fence that the clear waits for.
    unsigned int splatBuffers[2] = {0, 0};
    unsigned int* splatTexels[2] = {nullptr, nullptr};
    GLsync resolveFences[2] = {nullptr, nullptr};
    glm::ivec2 splattedRows[2] = {glm::ivec2(0), glm::ivec2(0)};
    int current = 0;
    // The splat draws into a target without attachments: one tile of the rasteriser's (64 x 64
    // pixels) for each block of 32 x 32 cells, as caustics-splat.vert and .frag lay them out.
    static constexpr int splatBlock = 32;
    static constexpr int splatTile = 64;
    unsigned int splatFBO = 0;
    glm::ivec2 splatBlocks = glm::ivec2(0);
    unsigned int intensityBuffer = 0;
    // The landings, the splat and the intensities as buffer textures, which the splat pass and
    // the resolve read.
    unsigned int landingTexture = 0;
    unsigned int splatTextures[2] = {0, 0};
    unsigned int intensityTexture = 0;
    unsigned int emptyVAO = 0;
};
