#include "render/LightShafts.h"

#include "app/Window.h"
#include "gpu/Shader.h"
#include "render/Quad.h"
#include "render/RenderTarget.h"
#include "world/World.h"

#include <GL/glew.h>

namespace {

// Four gathered amounts a texel; the lighting pass reads them filtered, clamped at the edges
// so that no ray of one side of the screen leaks onto the other.
const TextureFormat gatheredLight{GL_RGBA16F, GL_RGBA, GL_FLOAT, true};

// shafts.frag reads the caustics at the unit the lighting pass has them on.
constexpr int causticsUnit = 8;

} // namespace

LightShafts::LightShafts()
{
    shader = new Shader("assets/shaders/main.vert", "assets/shaders/shafts.frag");
    resize();
}

LightShafts::~LightShafts()
{
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &fbo);
    RenderTarget::deleteShader(shader);
}

int LightShafts::reducedSize(int size)
{
    return (size + 3) / 4;
}

void LightShafts::resize()
{
    // Deleting name 0 is ignored, so the first call needs no special case.
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    texture = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, gatheredLight,
                                          reducedSize(RenderTarget::windowWidth()),
                                          reducedSize(RenderTarget::windowHeight()));
    // Filtered: the lighting pass reads between the rays, which is what hides their grain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    RenderTarget::checkComplete("Light shafts Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void LightShafts::render(unsigned int caustics, Quad* quad)
{
    const int w = RenderTarget::windowWidth();
    const int h = RenderTarget::windowHeight();
    const GLboolean blending = glIsEnabled(GL_BLEND);
    // Every texel is written with its four amounts: blending would mix the last into the rest.
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, reducedSize(w), reducedSize(h));
    shader->use();
    Window::setMatrices(shader);
    shader->setMat4("lightSpaceMatrix", World::getLightSpaceMatrix());
    shader->setInt("caustics", causticsUnit);
    glActiveTexture(GL_TEXTURE0 + causticsUnit);
    glBindTexture(GL_TEXTURE_2D, caustics);
    quad->render(shader);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    if (blending)
        glEnable(GL_BLEND);
}
