#pragma once

#include <glm/glm.hpp>

#include <atomic>
#include <vector>

class GBuffer;
class Shader;

// Screen-space ambient occlusion from the G-buffer's positions and normals: a 64-sample
// hemisphere kernel with a tiled 4 x 4 rotation noise, found at half the window's size
// (`ssaoColorBuffer`: occlusion and view depth), blurred at that size (`ssaoColorBufferHalfBlur`)
// and joined back to the window's size by depth (`ssaoColorBufferBlur`, what the lighting pass
// reads). Each pass after the first is drawn only where a depth buffer shows geometry.
class SSAO {
public:
    static constexpr int kernelSize = 64;
    static constexpr int noiseSize = 4;

    explicit SSAO(GBuffer* gBuffer);
    ~SSAO();
    SSAO(const SSAO&) = delete;
    SSAO& operator=(const SSAO&) = delete;

    // Re-creates both targets for the window size and rebuilds kernel and noise.
    void resize();
    // Occlusion pass, then blur pass (blurred at half size, then joined to the window's size);
    // returns with framebuffer 0 bound.
    void render();
    // Draws the pass's own quad (texture coordinate at attribute 2), creating it on first use.
    void renderQuad();
    // The occlusion target's size for a window size: half, rounded up, so every pixel has one.
    static int halfSize(int size);
    static float ourLerp(float a, float b, float f);
    // The kernel and the noise vectors, the same on every call: the random source restarts.
    static void buildSamples(std::vector<glm::vec3>& kernel, std::vector<glm::vec3>& noise);

    unsigned int ssaoColorBuffer = 0;
    unsigned int ssaoColorBufferBlur = 0;
    GBuffer* gBuffer;
    unsigned int quadVAO = 0;
    unsigned int quadVBO = 0;
    std::atomic<bool> shaderChanged{false};
    Shader* shader = nullptr;
    Shader* blurShader = nullptr;
    unsigned int ssaoFBO = 0;
    unsigned int ssaoBlurFBO = 0;
    std::vector<glm::vec3> ssaoKernel;
    unsigned int noiseTexture = 0;
    // The blur's two steps: the blurred term at half size, and the program that joins it to the
    // window's size ("assets/shaders/ssao.vert", "assets/shaders/ssao_join.frag").
    unsigned int ssaoColorBufferHalfBlur = 0;
    unsigned int ssaoHalfBlurFBO = 0;
    Shader* joinShader = nullptr;
    // The first step at half size ("assets/shaders/ssao_mark.frag"): a depth buffer that marks
    // the pixels with geometry (`ssaoHalfDepth`), which the half-size passes are drawn against,
    // and the view depth of each pixel (`ssaoViewDepth`), which the occlusion's samples read; it
    // also fills both packed half-size targets with what an empty pixel holds, so neither is cleared.
    unsigned int ssaoHalfDepth = 0;
    unsigned int ssaoViewDepth = 0;
    unsigned int ssaoMarkFBO = 0;
    Shader* markShader = nullptr;
    // The program the kernel was last set on; 0 after a resize.
    unsigned int kernelProgram = 0;
};
