#include "app/Window.h"
#include "render/GBuffer.h"
#include "render/SkyBoxGBuffer.h"
#include "render/SSAO.h"
#include "render/WaterGBuffer.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace {

// The passes are built from the repository's own shaders and sky faces.
class RenderTargets : public testing::Test {
protected:
    void SetUp() override
    {
        GlContext::hidden();
        Window::width = 320;
        Window::height = 200;
    }

    ScopedWorkingDir cwd{sourceDir()};
};

struct TextureCase {
    const char* name;
    unsigned int texture;
    int internalFormat;
    int width;
    int height;
    int wrap;
};

void expectTextures(const std::vector<TextureCase>& cases)
{
    for (const TextureCase& c : cases) {
        int format = 0, width = 0, height = 0, wrap = 0;
        glGetTextureLevelParameteriv(c.texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTextureLevelParameteriv(c.texture, 0, GL_TEXTURE_WIDTH, &width);
        glGetTextureLevelParameteriv(c.texture, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTextureParameteriv(c.texture, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(format, c.internalFormat) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(wrap, c.wrap) << c.name;
    }
}

void expectDepth(unsigned int renderbuffer, int width, int height)
{
    int format = 0, w = 0, h = 0;
    glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_WIDTH, &w);
    glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_HEIGHT, &h);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
}

// What is attached where; the framebuffer must be complete.
void expectAttached(unsigned int fbo, const std::vector<unsigned int>& colors, unsigned int depth)
{
    EXPECT_EQ(glCheckNamedFramebufferStatus(fbo, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    for (std::size_t i = 0; i < colors.size(); ++i) {
        int name = 0;
        glGetNamedFramebufferAttachmentParameteriv(fbo, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i),
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        EXPECT_EQ(static_cast<unsigned int>(name), colors[i]) << "colour attachment " << i;
        int drawBuffer = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGetIntegerv(GL_DRAW_BUFFER0 + static_cast<GLenum>(i), &drawBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(drawBuffer, static_cast<int>(GL_COLOR_ATTACHMENT0 + i)) << "draw buffer " << i;
    }
    int name = 0;
    glGetNamedFramebufferAttachmentParameteriv(fbo, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(static_cast<unsigned int>(name), depth);
}

// The GL objects of one window-sized target.
struct Objects {
    std::vector<unsigned int> textures, framebuffers, renderbuffers;
};

// Every live name of a kind among the first few thousand: GL may hand a deleted name out again,
// so "the old name is gone" alone would prove nothing.
std::set<unsigned int> live(GLboolean (*isObject)(GLuint))
{
    std::set<unsigned int> names;
    for (unsigned int name = 1; name < 4096; ++name)
        if (isObject(name))
            names.insert(name);
    return names;
}

struct LiveObjects {
    std::set<unsigned int> textures = live(glIsTexture);
    std::set<unsigned int> framebuffers = live(glIsFramebuffer);
    std::set<unsigned int> renderbuffers = live(glIsRenderbuffer);
};

void expectSameCounts(const LiveObjects& before, const LiveObjects& after)
{
    EXPECT_EQ(before.textures.size(), after.textures.size());
    EXPECT_EQ(before.framebuffers.size(), after.framebuffers.size());
    EXPECT_EQ(before.renderbuffers.size(), after.renderbuffers.size());
}

void expectAlive(const Objects& objects, const LiveObjects& now)
{
    for (unsigned int t : objects.textures)
        EXPECT_TRUE(now.textures.contains(t)) << "texture " << t;
    for (unsigned int f : objects.framebuffers)
        EXPECT_TRUE(now.framebuffers.contains(f)) << "framebuffer " << f;
    for (unsigned int r : objects.renderbuffers)
        EXPECT_TRUE(now.renderbuffers.contains(r)) << "renderbuffer " << r;
}

// A resize deletes exactly the previous target: as many objects live afterwards as before, the
// new ones and everything that was not part of the target (`kept`, a sentinel of ours) among them.
void expectResizeReplaces(const std::function<Objects()>& current, const std::function<void()>& resize,
                          const Objects& kept)
{
    unsigned int sentinel[3] = {};
    glCreateTextures(GL_TEXTURE_2D, 1, &sentinel[0]);
    glCreateFramebuffers(1, &sentinel[1]);
    glCreateRenderbuffers(1, &sentinel[2]);
    const Objects others{{sentinel[0]}, {sentinel[1]}, {sentinel[2]}};
    for (int round = 0; round < 2; ++round) {
        const LiveObjects before;
        resize();
        const LiveObjects after;
        expectSameCounts(before, after);
        expectAlive(current(), after);
        expectAlive(kept, after);
        expectAlive(others, after);
    }
    glDeleteTextures(1, &sentinel[0]);
    glDeleteFramebuffers(1, &sentinel[1]);
    glDeleteRenderbuffers(1, &sentinel[2]);
}

} // namespace

TEST_F(RenderTargets, GeometryBufferFormatsSizesAndResize)
{
    testing::internal::CaptureStdout();
    GBuffer gbuffer;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    auto check = [&](int w, int h) {
        expectTextures({{"gPosition", gbuffer.gPosition, GL_RGBA16F, w, h, GL_CLAMP_TO_EDGE},
                        {"gNormal", gbuffer.gNormal, GL_RGBA16F, w, h, GL_REPEAT},
                        {"gAlbedo", gbuffer.gAlbedo, GL_RGBA, w, h, GL_REPEAT},
                        {"gEnvironment", gbuffer.gEnvironment, GL_RGBA16F, 1024, 1024, GL_CLAMP_TO_EDGE}});
        expectDepth(gbuffer.rboDepth, w, h);
        expectDepth(gbuffer.envDepth, 1024, 1024);
        expectAttached(gbuffer.fbo, {gbuffer.gPosition, gbuffer.gNormal, gbuffer.gAlbedo}, gbuffer.rboDepth);
        expectAttached(gbuffer.envFBO, {gbuffer.gEnvironment}, gbuffer.envDepth);
    };
    check(320, 200);
    Window::width = 1280;
    Window::height = 720;
    gbuffer.resize();
    check(1280, 720);

    expectResizeReplaces(
        [&] { return Objects{{gbuffer.gPosition, gbuffer.gNormal, gbuffer.gAlbedo}, {gbuffer.fbo}, {gbuffer.rboDepth}}; },
        [&] { gbuffer.resize(); }, Objects{{gbuffer.gEnvironment}, {gbuffer.envFBO}, {gbuffer.envDepth}});
}

TEST_F(RenderTargets, WaterGeometryBufferFormatsSizesAndResize)
{
    WaterGBuffer water;
    auto check = [&](int w, int h) {
        expectTextures({{"gWaterPosition", water.gPosition, GL_RGBA16F, w, h, GL_CLAMP_TO_EDGE},
                        {"gWaterNormal", water.gNormal, GL_RGBA16F, w, h, GL_REPEAT},
                        {"gWaterAlbedo", water.gAlbedo, GL_RGBA, w, h, GL_REPEAT}});
        expectDepth(water.rboDepth, w, h);
        expectAttached(water.fbo, {water.gPosition, water.gNormal, water.gAlbedo}, water.rboDepth);
    };
    check(320, 200);
    Window::width = 97;
    Window::height = 33;
    water.resize();
    check(97, 33);
    expectResizeReplaces([&] { return Objects{{water.gPosition, water.gNormal, water.gAlbedo}, {water.fbo}, {water.rboDepth}}; },
                         [&] { water.resize(); }, Objects{});
}

TEST_F(RenderTargets, SkyBoxTargetFormatSizeAndResize)
{
    SkyBoxGBuffer sky;
    expectTextures({{"background", sky.colorTexture, GL_RGBA, 320, 200, GL_REPEAT}});
    expectAttached(sky.fbo, {sky.colorTexture}, 0);
    Window::width = 640;
    Window::height = 480;
    sky.resize();
    expectTextures({{"background", sky.colorTexture, GL_RGBA, 640, 480, GL_REPEAT}});
    expectResizeReplaces([&] { return Objects{{sky.colorTexture}, {sky.fbo}, {}}; }, [&] { sky.resize(); }, Objects{});
}

TEST_F(RenderTargets, OcclusionTargetsFormatsSizesAndResize)
{
    GBuffer gbuffer;
    SSAO ssao(&gbuffer);
    auto check = [&](int w, int h) {
        // The occlusion is found at half size, rounded up, with its depth packed beside it; the
        // samples read a view depth of that size, which must not wrap around the screen's edge.
        expectTextures({{"ssaoColorBuffer", ssao.ssaoColorBuffer, GL_R32UI, (w + 1) / 2, (h + 1) / 2,
                         GL_CLAMP_TO_EDGE},
                        {"ssaoColorBufferBlur", ssao.ssaoColorBufferBlur, GL_RED, w, h, GL_REPEAT},
                        {"noiseTexture", ssao.noiseTexture, GL_RGBA16F, 4, 4, GL_REPEAT},
                        {"ssaoViewDepth", ssao.ssaoViewDepth, GL_R32F, (w + 1) / 2, (h + 1) / 2, GL_CLAMP_TO_EDGE},
                        // The blur runs at the occlusion's size before it is joined to the window's,
                        // its pair packed in one word.
                        {"ssaoColorBufferHalfBlur", ssao.ssaoColorBufferHalfBlur, GL_R32UI, (w + 1) / 2,
                         (h + 1) / 2, GL_CLAMP_TO_EDGE}});
        // Every pass after the mark is drawn against a depth buffer of its own size that shows
        // where the geometry is: the half-size mark (drawn with the view depth), or the G-buffer's
        // own depth.
        // The mark also writes what an empty pixel holds into both packed targets, so neither is
        // cleared.
        expectAttached(ssao.ssaoMarkFBO, {ssao.ssaoViewDepth, ssao.ssaoColorBuffer, ssao.ssaoColorBufferHalfBlur},
                       ssao.ssaoHalfDepth);
        expectAttached(ssao.ssaoFBO, {ssao.ssaoColorBuffer}, ssao.ssaoHalfDepth);
        expectAttached(ssao.ssaoBlurFBO, {ssao.ssaoColorBufferBlur}, gbuffer.rboDepth);
        expectAttached(ssao.ssaoHalfBlurFBO, {ssao.ssaoColorBufferHalfBlur}, ssao.ssaoHalfDepth);
        int markSize[2] = {0, 0};
        glGetNamedRenderbufferParameteriv(ssao.ssaoHalfDepth, GL_RENDERBUFFER_WIDTH, &markSize[0]);
        glGetNamedRenderbufferParameteriv(ssao.ssaoHalfDepth, GL_RENDERBUFFER_HEIGHT, &markSize[1]);
        EXPECT_EQ(markSize[0], (w + 1) / 2);
        EXPECT_EQ(markSize[1], (h + 1) / 2);
    };
    check(320, 200);
    Window::width = 801;
    Window::height = 599;
    // The renderer resizes the G-buffer first; the join must then test against its new depth.
    gbuffer.resize();
    ssao.resize();
    check(801, 599);
    expectResizeReplaces(
        [&] {
            return Objects{{ssao.ssaoColorBuffer, ssao.ssaoColorBufferBlur, ssao.noiseTexture,
                            ssao.ssaoColorBufferHalfBlur, ssao.ssaoViewDepth},
                           {ssao.ssaoFBO, ssao.ssaoBlurFBO, ssao.ssaoHalfBlurFBO, ssao.ssaoMarkFBO},
                           {ssao.ssaoHalfDepth}};
        },
        [&] { ssao.resize(); }, Objects{{gbuffer.gPosition, gbuffer.gNormal}, {gbuffer.fbo}, {gbuffer.rboDepth}});
}

TEST_F(RenderTargets, ZeroSizedTargetsReportThemselvesIncomplete)
{
    GBuffer gbuffer;
    SSAO ssao(&gbuffer);
    Window::width = 0;
    Window::height = 0;
    testing::internal::CaptureStdout();
    gbuffer.resize();
    ssao.resize();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Framebuffer not complete!\nSSAO Framebuffer not complete!\nSSAO Blur Framebuffer not complete!\n");
    EXPECT_EQ(ssao.ssaoKernel.size(), 64u); // kernel and noise are still built in full
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}
