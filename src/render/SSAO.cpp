#include "render/SSAO.h"

#include "app/FileWatcher.h"
#include "app/Window.h"
#include "gpu/Shader.h"
#include "gpu/VertexUpload.h"
#include "render/GBuffer.h"
#include "render/Quad.h"
#include "render/RenderTarget.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The minimal-standard multiplicative congruential generator. It is restarted at every resize,
// so kernel and noise are the same on every run and every machine.
class MinimalStandard {
public:
    float next()
    {
        state = 16807u * state % 2147483647u;
        const float r = static_cast<float>(state - 1) * 0x1p-31f;
        // The conversion to float can round up to 2^31; a draw must stay below 1.
        return r >= 1.0f ? 0.99999994f : r;
    }

private:
    std::uint64_t state = 1;
};

// The occlusion with the view depth of the pixel it belongs to, so that the blur and the join
// can keep the term of one surface off another: two halves packed in one word (packHalf2x16,
// the occlusion in the low half), so that one gather of a word reads what two gathers of a
// channel each would. The software rasteriser pays for a gather by the texels it fetches.
// Clamped at the edges: wrapping around a size that is not a power of two costs the rasteriser
// more arithmetic for every texel of a gather, and the far side's texels show another surface
// anyway.
const TextureFormat packedOcclusionAndDepth{GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, true};
// What the pixels without geometry hold in the joined term.
const float unoccluded[4] = {1.0f, 0.0f, 0.0f, 0.0f};
// The view depth the occlusion's samples read: a full float, as the bias between a point and
// its own surface is a few hundredths at depths of tens. Clamped: a sample off the screen's edge
// is thrown away, but its fetch must not wrap to the other side.
const TextureFormat viewDepthFormat{GL_R32F, GL_RED, GL_FLOAT, true};

// Draws the bound pass's quad only where the bound depth buffer shows geometry (the quad lies
// on the far plane), so that pixels of open sky and water cost nothing but the clear.
void drawWhereGeometry(SSAO& ssao)
{
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);
    ssao.renderQuad();
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

float signedDraw(MinimalStandard& random)
{
    return static_cast<float>(2.0 * random.next() - 1.0);
}

} // namespace

SSAO::SSAO(GBuffer* gBuffer) : gBuffer(gBuffer)
{
    shader = new Shader("assets/shaders/ssao.vert", "assets/shaders/ssao.frag");
    FileWatcher::add("assets/shaders/ssao.vert", [this] { shaderChanged = true; });
    FileWatcher::add("assets/shaders/ssao.frag", [this] { shaderChanged = true; });
    blurShader = new Shader("assets/shaders/ssao.vert", "assets/shaders/ssao_blur.frag");
    FileWatcher::add("assets/shaders/ssao.vert", [this] { shaderChanged = true; });
    FileWatcher::add("assets/shaders/ssao_blur.frag", [this] { shaderChanged = true; });
    shader->sources.follow(shaderChanged, ProgramSources::Follow::includes);
    blurShader->sources.follow(shaderChanged, ProgramSources::Follow::includes);
    // Its files follow the fixed watch table.
    joinShader = new Shader("assets/shaders/ssao.vert", "assets/shaders/ssao_join.frag");
    joinShader->sources.follow(shaderChanged, ProgramSources::Follow::everything);
    markShader = new Shader("assets/shaders/ssao.vert", "assets/shaders/ssao_mark.frag");
    markShader->sources.follow(shaderChanged, ProgramSources::Follow::everything);
    resize();
}

SSAO::~SSAO()
{
    const unsigned int textures[] = {ssaoColorBuffer, ssaoColorBufferBlur, noiseTexture, ssaoColorBufferHalfBlur,
                                     ssaoViewDepth};
    const unsigned int framebuffers[] = {ssaoFBO, ssaoBlurFBO, ssaoHalfBlurFBO, ssaoMarkFBO};
    glDeleteTextures(5, textures);
    glDeleteFramebuffers(4, framebuffers);
    glDeleteRenderbuffers(1, &ssaoHalfDepth);
    glDeleteVertexArrays(1, &quadVAO);
    glDeleteBuffers(1, &quadVBO);
    RenderTarget::deleteShader(shader);
    RenderTarget::deleteShader(blurShader);
    RenderTarget::deleteShader(joinShader);
    RenderTarget::deleteShader(markShader);
}

int SSAO::halfSize(int size)
{
    return (size + 1) / 2;
}

float SSAO::ourLerp(float a, float b, float f)
{
    return a + f * (b - a);
}

void SSAO::buildSamples(std::vector<glm::vec3>& kernel, std::vector<glm::vec3>& noise)
{
    MinimalStandard random;
    kernel.clear();
    for (int i = 0; i < kernelSize; ++i) {
        // The order of the draws is part of the result: z, then y, then x, then the length.
        const float z = random.next();
        const float y = signedDraw(random);
        const float x = signedDraw(random);
        const float inverseLength = 1.0f / std::sqrt(x * x + y * y + z * z);
        glm::vec3 sample(x * inverseLength, y * inverseLength, z * inverseLength);
        sample *= random.next();
        // Weight the samples towards the centre: near occluders matter most.
        const float t = (static_cast<float>(i) * 0.015625f) * (static_cast<float>(i) * 0.015625f);
        sample *= ourLerp(0.1f, 1.0f, t);
        kernel.push_back(sample);
    }
    noise.clear();
    for (int i = 0; i < noiseSize * noiseSize; ++i) {
        const float y = signedDraw(random);
        const float x = signedDraw(random);
        noise.emplace_back(x, y, 0.0f);
    }
}

void SSAO::resize()
{
    // Deleting name 0 is ignored, so the first call needs no special case.
    const unsigned int textures[] = {ssaoColorBuffer, ssaoColorBufferBlur, noiseTexture, ssaoColorBufferHalfBlur,
                                     ssaoViewDepth};
    const unsigned int framebuffers[] = {ssaoFBO, ssaoBlurFBO, ssaoHalfBlurFBO, ssaoMarkFBO};
    glDeleteFramebuffers(4, framebuffers);
    glDeleteTextures(5, textures);
    glDeleteRenderbuffers(1, &ssaoHalfDepth);
    kernelProgram = 0;

    const int w = RenderTarget::windowWidth();
    const int h = RenderTarget::windowHeight();
    // The half-size targets share one depth buffer, the geometry mark of ssao_mark.frag, made
    // with the view depth; the window-sized one is tested against the G-buffer's own depth (made
    // before this, at the same size). The occlusion target's check speaks for every half-size one.
    glGenFramebuffers(1, &ssaoMarkFBO);
    glGenFramebuffers(1, &ssaoFBO);
    glGenFramebuffers(1, &ssaoBlurFBO);
    glGenFramebuffers(1, &ssaoHalfBlurFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoHalfBlurFBO);
    ssaoColorBufferHalfBlur =
        RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, packedOcclusionAndDepth, halfSize(w), halfSize(h));
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoFBO);
    ssaoColorBuffer =
        RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, packedOcclusionAndDepth, halfSize(w), halfSize(h));
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoMarkFBO);
    ssaoViewDepth = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, viewDepthFormat, halfSize(w), halfSize(h));
    ssaoHalfDepth = RenderTarget::attachDepth(halfSize(w), halfSize(h));
    // The mark also writes what an empty pixel holds into both packed targets, where the occlusion
    // and the blur then draw their own pixels: a clear of either before its draw would be a batch
    // of the rasteriser's work of its own, with every thread woken for it.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, ssaoColorBuffer, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, ssaoColorBufferHalfBlur, 0);
    const GLenum markOutputs[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    glDrawBuffers(3, markOutputs);
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoFBO);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, ssaoHalfDepth);
    RenderTarget::checkComplete("SSAO Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoBlurFBO);
    ssaoColorBufferBlur = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, RenderTarget::red, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gBuffer->rboDepth);
    RenderTarget::checkComplete("SSAO Blur Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoHalfBlurFBO);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, ssaoHalfDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    std::vector<glm::vec3> noise;
    buildSamples(ssaoKernel, noise);
    glGenTextures(1, &noiseTexture);
    glBindTexture(GL_TEXTURE_2D, noiseTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, noiseSize, noiseSize, 0, GL_RGB, GL_FLOAT, noise.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The 4 x 4 tile repeats across the screen.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void SSAO::render()
{
    if (shaderChanged.exchange(false)) {
        shader->reload();
        blurShader->reload();
        joinShader->reload();
        markShader->reload();
    }
    // Occlusion changes slowly across a surface: it is found at half the window's size and
    // joined back to the full size by depth. Every pass but the first is drawn only where there
    // is geometry; the rest of each target is cleared to what an empty pixel holds.
    const int w = RenderTarget::windowWidth();
    const int h = RenderTarget::windowHeight();
    // The joined term's clear, first: a clear is a batch of the rasteriser's work of its own
    // unless a draw follows it before anything waits, and here it runs behind the G-buffer's
    // batches while this thread waits for them anyway, rather than after the blur.
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoBlurFBO);
    glClearBufferfv(GL_COLOR, 0, unoccluded);
    glViewport(0, 0, halfSize(w), halfSize(h));
    // The mark is written and read through the depth test.
    glEnable(GL_DEPTH_TEST);

    // The geometry mark and the view depth: every pixel of both is written, so neither is cleared.
    // The occlusion's own target cannot share their batch of the rasteriser's work: it reads
    // the view depth, and reading what a queued batch writes waits for that batch anyway.
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoMarkFBO);
    markShader->use();
    Window::setMatrices(markShader);
    Window::setScreenSize(markShader);
    markShader->setInt("gPosition", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gBuffer->gPosition);
    glDepthFunc(GL_ALWAYS);
    renderQuad();
    glDepthFunc(GL_LESS);

    glBindFramebuffer(GL_FRAMEBUFFER, ssaoFBO);
    shader->use();
    Window::setMatrices(shader);
    Window::setScreenSize(shader);
    // The kernel never changes: it is set once for each program built.
    if (kernelProgram != shader->ID) {
        for (int i = 0; i < kernelSize; ++i)
            shader->setVec3(("samples[" + std::to_string(i) + "]").c_str(), ssaoKernel[i]);
        kernelProgram = shader->ID;
    }
    shader->setInt("gPosition", 0);
    shader->setInt("gNormal", 1);
    shader->setInt("texNoise", 2);
    shader->setInt("viewDepth", 3);
    // gPosition is still bound to unit 0 from the mark.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gBuffer->gNormal);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, noiseTexture);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, ssaoViewDepth);
    drawWhereGeometry(*this);

    // The blur, at the same half size: 16 texels a pixel cost four times as much at the
    // window's size.
    glBindFramebuffer(GL_FRAMEBUFFER, ssaoHalfBlurFBO);
    blurShader->use();
    blurShader->setInt("ssaoInput", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, ssaoColorBuffer);
    drawWhereGeometry(*this);
    glViewport(0, 0, w, h);

    glBindFramebuffer(GL_FRAMEBUFFER, ssaoBlurFBO);
    joinShader->use();
    Window::setMatrices(joinShader);
    joinShader->setInt("ssaoInput", 0);
    joinShader->setInt("gPosition", 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, ssaoColorBufferHalfBlur);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gBuffer->gPosition);
    drawWhereGeometry(*this);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SSAO::renderQuad()
{
    if (quadVAO == 0) {
        // This pass's vertex stage reads the texture coordinate at attribute 2, not 1.
        VertexUpload::floats(quadVAO, quadVBO, Quad::vertices, sizeof(Quad::vertices), 5, {{0, 3, 0}, {2, 2, 3}});
    }
    glBindVertexArray(quadVAO);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}
