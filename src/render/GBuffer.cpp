#include "render/GBuffer.h"

#include "app/FileWatcher.h"
#include "app/Window.h"
#include "gpu/Shader.h"
#include "render/RenderTarget.h"
#include "world/World.h"

#include <GL/glew.h>

#include <iostream>

GBuffer::GBuffer()
{
    shader = new Shader("assets/shaders/gbuffer.vert", "assets/shaders/gbuffer.frag");
    envShader = new Shader("assets/shaders/env.vert", "assets/shaders/env.frag");
    FileWatcher::add("assets/shaders/gbuffer.vert", [this] { shaderChanged = true; });
    FileWatcher::add("assets/shaders/gbuffer.frag", [this] { shaderChanged = true; });
    shader->sources.follow(shaderChanged, ProgramSources::Follow::includes);
    envShader->sources.follow(envShaderChanged, ProgramSources::Follow::everything);
    resize();
    // The environment target has a fixed size, so it is made once and its names stay valid.
    createEnvironmentTarget();
}

GBuffer::~GBuffer()
{
    RenderTarget::deleteGeometryTarget(fbo, gPosition, gNormal, gAlbedo, rboDepth);
    glDeleteFramebuffers(1, &envFBO);
    glDeleteTextures(1, &gEnvironment);
    glDeleteRenderbuffers(1, &envDepth);
    RenderTarget::deleteShader(shader);
    RenderTarget::deleteShader(envShader);
}

void GBuffer::resize()
{
    RenderTarget::rebuildGeometryTarget(fbo, gPosition, gNormal, gAlbedo, rboDepth);
}

void GBuffer::createEnvironmentTarget()
{
    glGenFramebuffers(1, &envFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, envFBO);
    gEnvironment = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, RenderTarget::rgba16fClamped, environmentSize,
                                               environmentSize);
    RenderTarget::drawColorAttachments(1);
    envDepth = RenderTarget::attachDepth(environmentSize, environmentSize);
    RenderTarget::checkComplete("Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GBuffer::render()
{
    // Both programs of the pass are rebuilt here, before either draws; a file they share
    // (the model vertex code) prints the line once.
    const bool geometry = shaderChanged.exchange(false);
    const bool environment = envShaderChanged.exchange(false);
    if (geometry || environment)
        std::cout << "Reload GBuffer Shader" << std::endl;
    if (geometry)
        shader->reload();
    if (environment)
        envShader->reload();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Position w = 0 marks the pixels nothing was drawn on, so that the passes which read the
    // position need not read the normal as well to tell.
    static const float nothingDrawn[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearBufferfv(GL_COLOR, 0, nothingDrawn);
    Window::geometryLines(true);
    World::renderGameObjects(shader);
    Window::geometryLines(false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GBuffer::renderEnvironment()
{
    envShader->use();
    envShader->setMat4("lightSpaceMatrix", World::getLightSpaceMatrix());
    glViewport(0, 0, environmentSize, environmentSize);
    glBindFramebuffer(GL_FRAMEBUFFER, envFBO);
    // What the pass draws (the fish and the shark; the floor is left out) covers a small part
    // of the target, and clearing all of it was most of the pass: only the rectangle that
    // holds this frame's objects and the last frame's is cleared, and the draws are held to
    // theirs, so that nothing drawn is ever left behind, whatever the program does.
    const glm::vec4 bounds = World::sunViewBounds();
    const float size = static_cast<float>(environmentSize);
    // A texel of margin each way, for the rounding.
    const glm::ivec2 from(glm::clamp(glm::floor((glm::vec2(bounds) * 0.5f + 0.5f) * size) - 1.0f, 0.0f, size));
    const glm::ivec2 to(glm::clamp(glm::ceil((glm::vec2(bounds.z, bounds.w) * 0.5f + 0.5f) * size) + 1.0f, 0.0f, size));
    const bool drawn = to.x > from.x && to.y > from.y;
    const bool stale = environmentDrawn.z > environmentDrawn.x && environmentDrawn.w > environmentDrawn.y;
    const glm::ivec4 drawing = drawn ? glm::ivec4(from, to) : glm::ivec4(0);
    const glm::ivec4 clearing = !stale ? drawing
                                : !drawn ? environmentDrawn
                                         : glm::ivec4(glm::min(from, glm::ivec2(environmentDrawn)),
                                                      glm::max(to, glm::ivec2(environmentDrawn.z, environmentDrawn.w)));
    glEnable(GL_SCISSOR_TEST);
    if (drawn || stale) {
        glScissor(clearing.x, clearing.y, clearing.z - clearing.x, clearing.w - clearing.y);
        // The readers' "nothing drawn", whatever clear colour the caller left: texels cleared in
        // different frames must hold the same value.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (drawn) {
        glScissor(from.x, from.y, to.x - from.x, to.y - from.y);
        // Culling stays disabled so that every face is drawn; the mode is set for whoever
        // enables it.
        glCullFace(GL_FRONT);
        World::renderGameObjects(envShader, World::sunView(environmentSize));
        glCullFace(GL_BACK);
    }
    glDisable(GL_SCISSOR_TEST);
    environmentDrawn = drawing;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Nothing draws on the window before the lighting pass, which clears it: clearing it here
    // would only cost a pass over its pixels.
    glViewport(0, 0, RenderTarget::windowWidth(), RenderTarget::windowHeight());
}
