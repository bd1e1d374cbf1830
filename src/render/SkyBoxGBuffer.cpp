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

// True when the program has one colour output, at `location`.
bool writesOnlyAt(unsigned int program, int location)
{
    GLint outputs = 0;
    glGetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &outputs);
    if (outputs != 1)
        return false;
    const GLenum property = GL_LOCATION;
    GLint found = -1;
    glGetProgramResourceiv(program, GL_PROGRAM_OUTPUT, 0, 1, &property, 1, nullptr, &found);
    return found == location;
}

} // namespace

SkyBoxGBuffer::SkyBoxGBuffer()
{
    MyTextureLoader::init();
    shader = new Shader("assets/shaders/sky/skybox.vert", "assets/shaders/sky/skybox.frag");
    shader->sources.follow(shaderChanged, ProgramSources::Follow::everything);
    VertexUpload::floats(vao, vbo, skyboxVertices, sizeof(skyboxVertices), 3, {{0, 3, 0}});
    shader->use();
    shader->setInt("cubeMap", 0);
    writesFourthColour = writesOnlyAt(shader->ID, 3);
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
    routeOutput();
    RenderTarget::checkComplete("Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SkyBoxGBuffer::routeOutput()
{
    // The own target takes the colour from the location the program writes it at.
    static const GLenum atFourth[] = {GL_NONE, GL_NONE, GL_NONE, GL_COLOR_ATTACHMENT0};
    if (writesFourthColour)
        glNamedFramebufferDrawBuffers(fbo, 4, atFourth);
    else
        glNamedFramebufferDrawBuffer(fbo, GL_COLOR_ATTACHMENT0);
}

void SkyBoxGBuffer::render(unsigned int shared)
{
    if (shaderChanged.exchange(false)) {
        shader->reload();
        // A rebuilt program starts with its samplers at unit 0 again; set it as construction does.
        shader->use();
        shader->setInt("cubeMap", 0);
        // An edited program may write its colour elsewhere: then it draws into its own target.
        writesFourthColour = writesOnlyAt(shader->ID, 3);
        routeOutput();
    }
    const bool sharing = shared != 0 && writesFourthColour;
    if (sharing) {
        // The other attachments are not the sky's, and neither is the depth buffer: its own
        // target has none, so nothing is hidden.
        glBindFramebuffer(GL_FRAMEBUFFER, shared);
        for (GLuint attachment = 0; attachment < 3; ++attachment)
            glColorMaski(attachment, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_DEPTH_TEST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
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

    if (sharing) {
        for (GLuint attachment = 0; attachment < 3; ++attachment)
            glColorMaski(attachment, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
}
