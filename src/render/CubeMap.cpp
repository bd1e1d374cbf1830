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
    // The same files but the geometry stage's, so the watchers above serve it too.
    layeredShader = new Shader("assets/shaders/cubeShadow.vert", "assets/shaders/cubeShadow.frag");

    glGenFramebuffers(1, &fbo);
    glGenFramebuffers(1, &faceFbo);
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
    glBindFramebuffer(GL_FRAMEBUFFER, faceFbo);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    shadowProj = glm::perspective(glm::radians(90.0f), static_cast<float>(shadowWidth) / static_cast<float>(shadowHeight),
                                  1.0f, farPlane);
    shadowTransforms = faceTransforms(lightPos, shadowProj);
    // Until the first render the cube holds nothing drawn, read over the whole depth range.
    faceDepthRanges.fill(glm::vec2(0.0f, 1.0f));
}

CubeMap::~CubeMap()
{
    glDeleteFramebuffers(1, &fbo);
    glDeleteFramebuffers(1, &faceFbo);
    glDeleteTextures(1, &depthCubemap);
    RenderTarget::deleteShader(shader);
    RenderTarget::deleteShader(layeredShader);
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

bool CubeMap::drawsLayered() const
{
    return facesInVertexStage && GLEW_ARB_shader_viewport_layer_array;
}

int CubeMap::faceClearedAt(unsigned int step)
{
    return static_cast<int>(step % depthBands);
}

glm::vec2 CubeMap::faceDepthRange(unsigned int step, int face)
{
    // Frames since the face's clear: 0 draws at the top of the depth range, each later frame one
    // band lower. A small gap keeps a band's far end strictly below what the band above holds.
    const unsigned int age = (step + depthBands - static_cast<unsigned int>(face) % depthBands) % depthBands;
    const float band = 1.0f / static_cast<float>(depthBands);
    const float gap = 1.0f / 65536.0f;
    const float top = 1.0f - band * static_cast<float>(age);
    return {top - band, age == 0 ? top : top - gap};
}

void CubeMap::setFaceDepthRanges(Shader* program) const
{
    for (std::size_t face = 0; face < faceDepthRanges.size(); ++face) {
        glm::vec2 range = faceDepthRanges[face];
        program->setVec2(("cubeShadowBands[" + std::to_string(face) + "]").c_str(), range);
    }
}

void CubeMap::render()
{
    if (shaderChanged.exchange(false)) {
        std::cout << "Reload ShadowMap Shader" << std::endl;
        // A broken edit is reported once, and both programs stay as they were.
        if (shader->reload())
            layeredShader->reload();
    }
    // Every viewport: the geometry stage sends face i through viewport i, for its depth range.
    glViewport(0, 0, static_cast<GLsizei>(shadowWidth), static_cast<GLsizei>(shadowHeight));
    if (drawnOnce) {
        const int face = faceClearedAt(step);
        glBindFramebuffer(GL_FRAMEBUFFER, faceFbo);
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthCubemap, 0, face);
        glClear(GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    } else {
        // What the faces held before is unknown: all of them start cleared.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawnOnce = true;
    }
    const bool layered = drawsLayered();
    for (int face = 0; face < 6; ++face) {
        faceDepthRanges[static_cast<std::size_t>(face)] = faceDepthRange(step, face);
        if (!layered)
            glDepthRangeIndexed(static_cast<GLuint>(face), faceDepthRanges[static_cast<std::size_t>(face)].x,
                                faceDepthRanges[static_cast<std::size_t>(face)].y);
    }
    step = (step + 1) % depthBands;
    Shader* program = layered ? layeredShader : shader;
    program->use();
    for (std::size_t i = 0; i < shadowTransforms.size(); ++i)
        program->setMat4(("shadowMatrices[" + std::to_string(i) + "]").c_str(), shadowTransforms[i]);
    program->setFloat("far_plane", farPlane);
    program->setVec3("lightPos", lightPos);
    program->setInt("cubeLayered", layered ? 1 : 0);
    World::DetailView view = World::pointLightView(lightPos, static_cast<float>(shadowWidth));
    if (layered) {
        // A vertex stage that picked the viewport too would cost the rasteriser a slower path
        // for every vertex: it puts each face into its band itself, through one viewport, and
        // cuts at the face's near and far planes itself.
        setFaceDepthRanges(program);
        glEnable(GL_CLIP_DISTANCE0);
        glEnable(GL_CLIP_DISTANCE1);
        view.faces = &shadowTransforms;
    }
    World::renderGameObjects(program, view);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_CLIP_DISTANCE1);
    glDepthRange(0.0, 1.0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window keeps the clear of the start of the frame (see GBuffer::renderEnvironment).
    glViewport(0, 0, RenderTarget::windowWidth(), RenderTarget::windowHeight());
}
