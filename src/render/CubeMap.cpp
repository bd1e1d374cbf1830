#include "render/CubeMap.h"

#include "app/FileWatcher.h"
#include "gpu/Shader.h"
#include "render/RenderTarget.h"
#include "world/World.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <iostream>
#include <string>

CubeMap::CubeMap(glm::vec3 lightPos, unsigned int) : lightPos(lightPos)
{
    shader = new Shader("assets/shaders/cubeShadow.vert", "assets/shaders/cubeShadow.frag",
                        "assets/shaders/cubeShadow.geom");
    FileWatcher::add("assets/shaders/cubeShadow.vert", [this] { shaderChanged = true; });
    FileWatcher::add("assets/shaders/cubeShadow.frag", [this] { shaderChanged = true; });
    FileWatcher::add("assets/shaders/cubeShadow.geom", [this] { shaderChanged = true; });
    shader->sources.follow(shaderChanged, ProgramSources::Follow::includes);

    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &depthCubemap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, depthCubemap);
    for (GLenum face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_DEPTH_COMPONENT, static_cast<GLsizei>(shadowWidth),
                     static_cast<GLsizei>(shadowHeight), 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Attaching the whole cube makes it one layered target: the geometry stage picks the face.
    glFramebufferTexture(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthCubemap, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    shadowProj = glm::perspective(glm::radians(90.0f), static_cast<float>(shadowWidth) / static_cast<float>(shadowHeight),
                                  1.0f, farPlane);
    shadowTransforms = faceTransforms(lightPos, shadowProj);
}

CubeMap::~CubeMap()
{
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &depthCubemap);
    RenderTarget::deleteShader(shader);
}

std::vector<glm::mat4> CubeMap::faceTransforms(glm::vec3 lightPos, const glm::mat4& projection)
{
    // Directions and up vectors follow the GL cube-map face conventions, so that layer i of the
    // layered target is the face the lighting pass samples for that direction.
    static const glm::vec3 faces[6][2] = {
        {{1, 0, 0}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}},  {{0, 0, -1}, {0, -1, 0}},
    };
    std::vector<glm::mat4> transforms;
    for (const auto& [direction, up] : faces)
        transforms.push_back(projection * glm::lookAt(lightPos, lightPos + direction, up));
    return transforms;
}

void CubeMap::render()
{
    if (shaderChanged.exchange(false)) {
        std::cout << "Reload ShadowMap Shader" << std::endl;
        shader->reload();
    }
    glViewport(0, 0, static_cast<GLsizei>(shadowWidth), static_cast<GLsizei>(shadowHeight));
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    shader->use();
    for (std::size_t i = 0; i < shadowTransforms.size(); ++i)
        shader->setMat4(("shadowMatrices[" + std::to_string(i) + "]").c_str(), shadowTransforms[i]);
    shader->setFloat("far_plane", farPlane);
    shader->setVec3("lightPos", lightPos);
    World::renderGameObjects(shader, World::pointLightView(lightPos, static_cast<float>(shadowWidth)));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window keeps the clear of the start of the frame (see GBuffer::renderEnvironment).
    glViewport(0, 0, RenderTarget::windowWidth(), RenderTarget::windowHeight());
}
