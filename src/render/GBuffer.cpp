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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Culling stays disabled so that every face is drawn; the mode is set for whoever enables it.
    glCullFace(GL_FRONT);
    World::renderGameObjects(envShader, World::sunView(environmentSize));
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window was cleared at the start of the frame and nothing draws on it before the
    // lighting pass: clearing it again would only cost a pass over its pixels.
    glViewport(0, 0, RenderTarget::windowWidth(), RenderTarget::windowHeight());
}
