/*
 * Prepares a scratch folder and a GL context in which a Water can be built from relative paths.
 * SetUp() fills the folder before making it the working directory; a test then calls build()
 * itself and can inspect the textures with readBack() and at(). TearDown() releases the water
 * while the context and the folder still exist.
 */
#pragma once

#include "app/FileWatcher.h"
#include "gpu/ComputeShader.h"
#include "support/CountingQuery.h"
#include "support/GlContext.h"
#include "support/TempDir.h"
#include "water/Water.h"
#include "water/WaterTexture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A working directory holding the repository's compute sources, small drawing programs of our
// own (so these tests do not depend on the scene's look) and a drop script.
class WaterFixture : public testing::Test {
protected:
    // Members are destroyed in reverse order: the water first, then the previous working directory
    // comes back, and only then is the folder deleted.
    TempDir dir;
    std::unique_ptr<ScopedWorkingDir> cwd;
    std::unique_ptr<Water> water;
    std::string constructionOutput;

    static constexpr const char* vertexSource = "#version 450 core\n"
                                                "layout(location = 0) in vec3 aPos;\n"
                                                "uniform mat4 projection;\nuniform mat4 view;\n"
                                                "void main() { gl_Position = projection * view * vec4(aPos, 1.0); }\n";
    static constexpr const char* fragmentSource = "#version 450 core\nout vec4 color;\n"
                                                  "void main() { color = vec4(1.0); }\n";
    // Does no work; it only has to compile, so nothing is written by this program.
    static constexpr const char* computeSource = "#version 450 core\nlayout(local_size_x = 1) in;\nvoid main() {}\n";

    void SetUp() override
    {
        // The context must be current before any test builds its Water.
        GlContext::hidden();
        for (const char* rel : {"assets/shaders/water/step.comp", "assets/shaders/water/drop.comp",
                                "assets/shaders/water/update.comp", "assets/shaders/water/normal.comp",
                                "assets/shaders/common/water_state.glsl"}) {
            std::filesystem::create_directories((dir.path() / rel).parent_path());
            std::filesystem::copy_file(sourceDir() / rel, dir.path() / rel);
        }
        for (const char* program : {"water/caustics", "water/caustics-splat", "sky/environment"}) {
            dir.write(std::string("assets/shaders/") + program + ".vert", vertexSource);
            dir.write(std::string("assets/shaders/") + program + ".frag", fragmentSource);
        }
        dir.write("assets/shaders/water/caustics-rays.comp", computeSource);
        // Called from SetUp() and not from a constructor, so a derived fixture's override takes
        // effect.
        dir.write("assets/drops.txt", dropScript());
        cwd = std::make_unique<ScopedWorkingDir>(dir.path());
    }

    void TearDown() override
    {
        // The registrations capture the water; drop them before it goes.
        FileWatcher::stop();
        water.reset();
    }

    // No drops and a period of 10 seconds, so the water stays undisturbed by the script unless a
    // derived fixture overrides this.
    virtual std::string dropScript() const { return "0 10\n"; }

    // Builds a square grid and keeps what the constructor printed in constructionOutput, so a test
    // can check it.
    void build(unsigned int size = 256)
    {
        testing::internal::CaptureStdout();
        water = std::make_unique<Water>(size, size);
        constructionOutput = testing::internal::GetCapturedStdout();
    }

    // Returns the texture's level 0 as four floats per texel, row by row; a 256 x 256 texture
    // gives 262144 floats.
    static std::vector<float> readBack(const WaterTexture* texture)
    {
        // Compute shaders write images without ordering against later reads; the barrier makes
        // those writes visible to glGetTexImage.
        glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
        std::vector<float> texels(4 * static_cast<size_t>(texture->width) * texture->height);
        glBindTexture(GL_TEXTURE_2D, texture->textureID);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    // Channel c (0 r height, 1 g velocity, 2 b normal x, 3 a normal z) of texel (i, j).
    static float at(const std::vector<float>& texels, unsigned int width, int i, int j, int c = 0)
    {
        // With width 256, texel (3, 2) and channel 1 this reads index 4 * (2 * 256 + 3) + 1 =
        // 2061. Nothing is range-checked, so i must stay below width and j below the height,
        // neither negative.
        return texels[4 * (static_cast<size_t>(j) * width + i) + c];
    }
};
