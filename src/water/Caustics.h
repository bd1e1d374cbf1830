#pragma once

#include <glm/glm.hpp>

class ComputeShader;
class Shader;

// The caustics of a surface grid, in three passes: a compute pass follows every vertex's
// refracted light ray to where it lands, a compute pass walks the mesh's triangles between the
// landing points and keeps, per target texel, the triangle nearest the light that covers it, and
// the caller's resolve program (water/caustics.vert and .frag) writes that into the bound
// target. Drawing the 130 000 triangles through the rasteriser instead costs its single-threaded
// triangle setup, several times the whole pass.
class Caustics {
public:
    static constexpr const char* raysPath = "assets/shaders/water/caustics-rays.comp";
    static constexpr const char* splatPath = "assets/shaders/water/caustics-splat.comp";

    ComputeShader* raysShader = nullptr;
    ComputeShader* splatShader = nullptr;

    // Needs a current GL context; `targetSize` is the side of the square target in texels.
    Caustics(int targetSize, unsigned int gridWidth, unsigned int gridHeight);
    Caustics(const Caustics&) = delete;
    Caustics& operator=(const Caustics&) = delete;
    ~Caustics();

    void reload();
    // Renders into the bound framebuffer, whose viewport must cover the target. The water state
    // is bound on unit 0 and `environment` (the receivers seen from the light) goes to unit 1;
    // `resolve` is used with its uniforms written here. Depth testing and blending are off while
    // the resolve draws and are restored afterwards.
    void render(unsigned int state, unsigned int environment, const glm::mat4& lightSpaceMatrix,
                const glm::vec3& lightDirection, Shader& resolve);

private:
    int targetSize;
    unsigned int gridWidth;
    unsigned int gridHeight;
    unsigned int landingBuffer = 0;
    unsigned int splatBuffer = 0;
    unsigned int intensityBuffer = 0;
    unsigned int emptyVAO = 0;
};
