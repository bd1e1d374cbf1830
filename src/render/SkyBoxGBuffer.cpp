#include "render/SkyBoxGBuffer.h"

#include "app/Window.h"
#include "camera/Camera.h"
#include "gpu/MyTextureLoader.h"
#include "gpu/Shader.h"
#include "gpu/VertexUpload.h"
#include "render/RenderTarget.h"
#include "world/World.h"

#include <GL/glew.h>

namespace {

// 36 vertices, two triangles per face, wound counter-clockwise as seen from inside so that
// back-face culling keeps the cube around a camera sitting in it.
const float skyboxVertices[] = {
    -1.0f, 1.0f,  -1.0f, -1.0f, -1.0f, -1.0f, 1.0f,  -1.0f, -1.0f, // z = -1
    1.0f,  -1.0f, -1.0f, 1.0f,  1.0f,  -1.0f, -1.0f, 1.0f,  -1.0f,
    -1.0f, -1.0f, 1.0f,  -1.0f, -1.0f, -1.0f, -1.0f, 1.0f,  -1.0f, // x = -1
    -1.0f, 1.0f,  -1.0f, -1.0f, 1.0f,  1.0f,  -1.0f, -1.0f, 1.0f,
    1.0f,  -1.0f, -1.0f, 1.0f,  -1.0f, 1.0f,  1.0f,  1.0f,  1.0f, // x = 1
    1.0f,  1.0f,  1.0f,  1.0f,  1.0f,  -1.0f, 1.0f,  -1.0f, -1.0f,
    -1.0f, -1.0f, 1.0f,  -1.0f, 1.0f,  1.0f,  1.0f,  1.0f,  1.0f, // z = 1
    1.0f,  1.0f,  1.0f,  1.0f,  -1.0f, 1.0f,  -1.0f, -1.0f, 1.0f,
    -1.0f, 1.0f,  -1.0f, 1.0f,  1.0f,  -1.0f, 1.0f,  1.0f,  1.0f, // y = 1
    1.0f,  1.0f,  1.0f,  -1.0f, 1.0f,  1.0f,  -1.0f, 1.0f,  -1.0f,
    -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1.0f,  1.0f,  -1.0f, -1.0f, // y = -1
    1.0f,  -1.0f, -1.0f, -1.0f, -1.0f, 1.0f,  1.0f,  -1.0f, 1.0f,
};
static_assert(sizeof(skyboxVertices) == 432);

} // namespace

SkyBoxGBuffer::SkyBoxGBuffer()
{
    MyTextureLoader::init();
    shader = new Shader("assets/shaders/sky/skybox.vert", "assets/shaders/sky/skybox.frag");
    shader->sources.follow(shaderChanged, ProgramSources::Follow::everything);
    VertexUpload::floats(vao, vbo, skyboxVertices, sizeof(skyboxVertices), 3, {{0, 3, 0}});
    shader->use();
    shader->setInt("cubeMap", 0);
    resize();
}

SkyBoxGBuffer::~SkyBoxGBuffer()
{
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &colorTexture);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    RenderTarget::deleteShader(shader);
    MyTextureLoader::free();
}

void SkyBoxGBuffer::resize()
{
    // Deleting name 0 is ignored, so the first call needs no special case.
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &colorTexture);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    colorTexture = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, RenderTarget::rgba8, RenderTarget::windowWidth(),
                                               RenderTarget::windowHeight());
    RenderTarget::drawColorAttachments(1);
    RenderTarget::checkComplete("Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SkyBoxGBuffer::render()
{
    if (shaderChanged.exchange(false)) {
        shader->reload();
        // A rebuilt program starts with its samplers at unit 0 again; set it as construction does.
        shader->use();
        shader->setInt("cubeMap", 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);

    shader->use();
    Window::setMatrices(shader);
    // Without its translation the view turns the sky with the camera but never moves it closer.
    glm::mat4 view = glm::mat4(glm::mat3(Window::getCamera()->getViewMatrix()));
    shader->setMat4("view", view);
    const unsigned int sky = MyTextureLoader::getCubemap(World::getTime());

    glBindVertexArray(vao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, sky);
    glDrawArrays(GL_TRIANGLES, 0, 36);
    glBindVertexArray(0);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
}
