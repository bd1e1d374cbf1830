#include "render/WaterGBuffer.h"

#include "app/FileWatcher.h"
#include "gpu/Shader.h"
#include "render/RenderTarget.h"
#include "world/World.h"

#include <GL/glew.h>

#include <iostream>

WaterGBuffer::WaterGBuffer()
{
    shader = new Shader("assets/shaders/water/gbuffer-water.vert", "assets/shaders/water/gbuffer-water.frag");
    FileWatcher::add("assets/shaders/water/gbuffer-water.vert", [this] { shaderChanged = true; });
    FileWatcher::add("assets/shaders/water/gbuffer-water.frag", [this] { shaderChanged = true; });
    resize();
}

WaterGBuffer::~WaterGBuffer()
{
    const unsigned int textures[] = {gPosition, gNormal, gAlbedo};
    glDeleteTextures(3, textures);
    glDeleteRenderbuffers(1, &rboDepth);
    glDeleteFramebuffers(1, &fbo);
    RenderTarget::deleteShader(shader);
}

void WaterGBuffer::resize()
{
    // Deleting name 0 is ignored, so the first call needs no special case.
    glDeleteFramebuffers(1, &fbo);
    const unsigned int textures[] = {gPosition, gNormal, gAlbedo};
    glDeleteTextures(3, textures);
    glDeleteRenderbuffers(1, &rboDepth);

    const int w = RenderTarget::windowWidth();
    const int h = RenderTarget::windowHeight();
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gPosition = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, RenderTarget::rgba16fClamped, w, h);
    gNormal = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT1, RenderTarget::rgba16f, w, h);
    gAlbedo = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT2, RenderTarget::rgba8, w, h);
    RenderTarget::drawColorAttachments(3);
    rboDepth = RenderTarget::attachDepth(w, h);
    RenderTarget::checkComplete("Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void WaterGBuffer::render()
{
    if (shaderChanged.exchange(false)) {
        std::cout << "Reload GBuffer Shader" << std::endl;
        shader->reload();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    World::renderWater(shader);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
