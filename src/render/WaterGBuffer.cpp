/*
 * Draws the world's water into geometry textures and a depth buffer that are rebuilt together on
 * resize. A saved shader file only raises an atomic flag; the next render takes it and reloads the
 * program before drawing.
 */
#include "render/WaterGBuffer.h"

#include "app/FileWatcher.h"
#include "app/Window.h"
#include "gpu/Shader.h"
#include "render/RenderTarget.h"
#include "world/World.h"

#include <GL/glew.h>

#include <iostream>

WaterGBuffer::WaterGBuffer()
{
    shader = new Shader("assets/shaders/water/gbuffer-water.vert", "assets/shaders/water/gbuffer-water.frag");
    // The callbacks hold `this`, so the watcher must not call them once this object is gone.
    FileWatcher::add("assets/shaders/water/gbuffer-water.vert", [this] { shaderChanged = true; });
    FileWatcher::add("assets/shaders/water/gbuffer-water.frag", [this] { shaderChanged = true; });
    shader->sources.follow(shaderChanged, ProgramSources::Follow::includes);
    resize();
}

WaterGBuffer::~WaterGBuffer()
{
    RenderTarget::deleteGeometryTarget(fbo, gPosition, gNormal, gAlbedo, rboDepth);
    RenderTarget::deleteShader(shader);
}

void WaterGBuffer::resize()
{
    RenderTarget::rebuildGeometryTarget(fbo, gPosition, gNormal, gAlbedo, rboDepth);
}

void WaterGBuffer::render()
{
    // Reading and clearing in one step keeps a save that lands during the reload: it raises the
    // flag again for the next frame.
    if (shaderChanged.exchange(false)) {
        std::cout << "Reload GBuffer Shader" << std::endl;
        shader->reload();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Window::geometryLines(true);
    World::renderWater(shader);
    Window::geometryLines(false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
