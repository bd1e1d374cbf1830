#include "render/BufferView.h"

#include "app/Window.h"
#include "gpu/Shader.h"
#include "render/CubeMap.h"
#include "render/GBuffer.h"
#include "render/Quad.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/SSAO.h"
#include "render/SkyBoxGBuffer.h"
#include "render/WaterGBuffer.h"
#include "world/World.h"

#include <GL/glew.h>

namespace {

// How view.frag maps a texture to colour.
enum Mapping { asStored = 0, position = 1, normal = 2, environment = 3, grey = 4, caustics = 5, cross = 6, packedGrey = 7 };

struct ViewEntry {
    const char* name;
    Mapping mapping;
    unsigned int (*texture)();
    // The normals that say where something was drawn, for views whose cleared value (a position
    // of 0) looks like any other.
    unsigned int (*drawn)() = nullptr;
};

// Index i is BufferView::View i.
const ViewEntry views[BufferView::viewCount] = {
    {"final", asStored, nullptr},
    {"position", position, [] { return Renderer::gbuffer->gPosition; }, [] { return Renderer::gbuffer->gNormal; }},
    {"normal", normal, [] { return Renderer::gbuffer->gNormal; }},
    {"albedo", asStored, [] { return Renderer::gbuffer->gAlbedo; }},
    {"water-position", position, [] { return Renderer::waterGBuffer->gPosition; },
     [] { return Renderer::waterGBuffer->gNormal; }},
    {"water-normal", normal, [] { return Renderer::waterGBuffer->gNormal; }},
    {"water-albedo", asStored, [] { return Renderer::waterGBuffer->gAlbedo; }},
    {"environment", environment, [] { return Renderer::gbuffer->gEnvironment; }},
    {"ssao", packedGrey, [] { return Renderer::ssao->ssaoColorBuffer; }},
    {"ssao-blur", grey, [] { return Renderer::ssao->ssaoColorBufferBlur; }},
    {"caustics", caustics, [] { return World::getCaustics(); }},
    {"sky", asStored, [] { return Renderer::skyBoxGBuffer->colorTexture; }},
    {"shadow-cube", cross, [] { return Renderer::cubeMap->depthCubemap; }},
};

} // namespace

const char* BufferView::name(View view)
{
    return views[view].name;
}

bool BufferView::parse(const std::string& text, View& view)
{
    for (int i = 0; i < viewCount; ++i) {
        if (text == views[i].name) {
            view = static_cast<View>(i);
            return true;
        }
    }
    return false;
}

BufferView::BufferView()
{
    // The lighting pass's quad stage: the same quad, the same texture coordinates.
    shader = new Shader("assets/shaders/main.vert", "assets/shaders/view.frag");
    shader->sources.follow(shaderChanged, ProgramSources::Follow::everything);
    quad = new Quad();
}

BufferView::~BufferView()
{
    delete quad;
    RenderTarget::deleteShader(shader);
}

void BufferView::render(View view)
{
    if (view == Final)
        return;
    // Cleared before the rebuild, so a save that lands during it is not lost.
    if (shaderChanged.exchange(false))
        shader->reload();
    const ViewEntry& entry = views[view];
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, RenderTarget::windowWidth(), RenderTarget::windowHeight());
    // Every pixel is replaced: nothing of the final image may show through or hide the view.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // In wireframe the quad would be two outlines.
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    shader->use();
    shader->setInt("mode", entry.mapping);
    if (entry.mapping == cross)
        Renderer::cubeMap->setFaceDepthRanges(shader);
    Window::setScreenSize(shader);
    if (entry.drawn) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, entry.drawn());
    }
    if (entry.mapping == packedGrey) {
        // An integer texture has a unit of its own: the float sampler on unit 0 must not see it.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, entry.texture());
    } else {
        glActiveTexture(GL_TEXTURE0 + (entry.mapping == cross ? 1 : 0));
        glBindTexture(entry.mapping == cross ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, entry.texture());
    }
    quad->render(shader);
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
