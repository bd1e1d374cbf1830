#include "gpu/Shader.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ProgramCase {
    const char* vertex;
    const char* fragment;
    const char* geometry;
    // Uniforms the C++ side writes by name and the program must read: a misspelt or unused
    // one would be dropped by the linker and the setter would silently do nothing.
    std::vector<const char*> uniforms;
};

const std::vector<ProgramCase>& scenePrograms()
{
    static const std::vector<ProgramCase> programs = {
        {"assets/shaders/main.vert", "assets/shaders/main.frag", nullptr,
         {"gPosition", "gNormal", "gAlbedo", "gEnvironment", "gWaterPosition", "gWaterNormal", "gWaterAlbedo",
          "cubeShadowMap", "caustics", "ssao", "shadowMap", "background", "light.direction", "light.diffuse",
          "plight[0].position", "plight[0].quadratic", "material.shininess", "lightSpaceMatrix", "viewPos",
          "projection", "view"}},
        {"assets/shaders/skinning.vert", "assets/shaders/skinning.frag", nullptr,
         {"model", "gBones", "animated", "projection", "view", "viewPos", "light.direction"}},
        {"assets/shaders/sky/skybox.vert", "assets/shaders/sky/skybox.frag", nullptr,
         {"projection", "view", "cubeMap"}},
        {"assets/shaders/gbuffer.vert", "assets/shaders/gbuffer.frag", nullptr,
         {"model", "gBones", "animated", "projection", "view", "texture_diffuse1"}},
        {"assets/shaders/env.vert", "assets/shaders/env.frag", nullptr,
         {"model", "gBones", "animated", "lightSpaceMatrix"}},
        {"assets/shaders/ssao.vert", "assets/shaders/ssao.frag", nullptr,
         {"gPosition", "gNormal", "texNoise", "samples[0]", "samples[63]", "projection", "view", "screenSize"}},
        {"assets/shaders/ssao.vert", "assets/shaders/ssao_blur.frag", nullptr, {"ssaoInput"}},
        {"assets/shaders/cubeShadow.vert", "assets/shaders/cubeShadow.frag", "assets/shaders/cubeShadow.geom",
         {"model", "gBones", "animated", "shadowMatrices[0]", "shadowMatrices[5]", "lightPos", "far_plane"}},
        {"assets/shaders/water/gbuffer-water.vert", "assets/shaders/water/gbuffer-water.frag", nullptr,
         {"model", "projection", "view", "tex"}},
        {"assets/shaders/water/caustics.vert", "assets/shaders/water/caustics.frag", nullptr,
         {"tex", "environment", "lightSpaceMatrix", "light.direction"}},
        {"assets/shaders/sky/environment.vert", "assets/shaders/sky/environment.frag", nullptr,
         {"model", "projection", "view"}},
    };
    return programs;
}

TEST(ShaderSources, EverySceneProgramBuildsAndReadsItsUniforms)
{
    GlContext::hidden();
    ScopedWorkingDir cwd(sourceDir());
    for (const ProgramCase& program : scenePrograms()) {
        SCOPED_TRACE(program.fragment);
        testing::internal::CaptureStdout();
        Shader* shader = nullptr;
        try {
            shader = new Shader(program.vertex, program.fragment, program.geometry);
        } catch (const std::exception&) {
        }
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(shader, nullptr) << log;
        EXPECT_EQ(log, "") << "a program that builds prints nothing";

        GLint stages = 0;
        glGetProgramiv(shader->ID, GL_ATTACHED_SHADERS, &stages);
        EXPECT_EQ(stages, program.geometry ? 3 : 2);
        for (const char* name : program.uniforms)
            EXPECT_NE(glGetUniformLocation(shader->ID, name), -1) << name << " is not an active uniform";
        delete shader;
    }
}

} // namespace
