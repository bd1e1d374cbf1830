#include "gpu/ComputeShader.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string separator = "\n -- " + std::string(51, '-') + " -- ";

// One 4 x 4 group writes `value` plus the texel's column into a one-channel image.
const char* const addColumn = R"(#version 450 core
layout(local_size_x = 4, local_size_y = 4) in;
layout(r32f, binding = 0) uniform writeonly image2D target;
uniform float value;
void main() {
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    imageStore(target, texel, vec4(value + texel.x));
}
)";

// The same image, filled as scale.x * column + scale.y * row.
const char* const scaledRowsAndColumns = R"(#version 450 core
layout(local_size_x = 4, local_size_y = 4) in;
layout(r32f, binding = 0) uniform writeonly image2D target;
uniform vec2 scale;
void main() {
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    imageStore(target, texel, vec4(scale.x * texel.x + scale.y * texel.y));
}
)";

const char* const doesNotCompile = "#version 450 core\nlayout(local_size_x = 1) in;\nvoid main(){ not glsl }\n";
// Compiles, but nothing defines the function it calls.
const char* const doesNotLink = "#version 450 core\nlayout(local_size_x = 1) in;\nvoid missing();\nvoid main(){ missing(); }\n";

using Texels = std::array<float, 16>;

// Runs the program once over a 4 x 4 image cleared to -1 and returns the image.
Texels dispatchOnce(ComputeShader& program, float value)
{
    GLuint image = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &image);
    glTextureStorage2D(image, 1, GL_R32F, 4, 4);
    Texels texels;
    texels.fill(-1);
    glTextureSubImage2D(image, 0, 0, 0, 4, 4, GL_RED, GL_FLOAT, texels.data());
    glBindImageTexture(0, image, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32F);

    program.use();
    program.setFloat("value", value);
    glm::vec2 scale(value, 10 * value);
    program.setVec2("scale", scale);
    if (program.ID)
        glDispatchCompute(1, 1, 1);
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
    glGetTextureImage(image, 0, GL_RED, GL_FLOAT, sizeof texels, texels.data());
    glUseProgram(0);
    glDeleteTextures(1, &image);
    return texels;
}

struct FailureCase {
    const char* name;
    const char* source; // null: the file does not exist
    std::string head;   // what follows the path
};

TEST(ComputeShader, FailedFirstBuildNamesTheFileAndLeavesNoProgram)
{
    GlContext::hidden();
    const FailureCase cases[] = {
        // A compile failure puts the path on a line of its own; a link failure runs straight on.
        {"compile", doesNotCompile, "\nERROR::SHADER_COMPILATION_ERROR of type: COMPUTE\n"},
        {"link", doesNotLink, "ERROR::PROGRAM_LINKING_ERROR of type: PROGRAM\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("shaders/step.comp", c.source);
        ScopedWorkingDir cwd(dir.path());

        testing::internal::CaptureStdout();
        ComputeShader program = [&] {
            GlContext::ExpectErrors compilerLog; // the driver also reports the failure as debug output
            return ComputeShader("shaders/step.comp");
        }();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("shaders/step.comp" + c.head, 0), 0u) << out;
        ASSERT_GT(out.size(), separator.size() + 1);
        EXPECT_EQ(out.substr(out.size() - separator.size() - 1), separator + "\n") << out;
        EXPECT_EQ(program.ID, 0u);
        // Without a program, using it and writing uniforms is harmless and writes nothing.
        EXPECT_EQ(dispatchOnce(program, 3)[0], -1.0f);
    }
}

TEST(ComputeShader, MissingFileIsReportedWithoutAProgram)
{
    GlContext::hidden();
    TempDir dir;
    ScopedWorkingDir cwd(dir.path());
    testing::internal::CaptureStdout();
    ComputeShader program("shaders/none.comp");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: shaders/none.comp cannot be read (", 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_EQ(program.ID, 0u);
}

TEST(ComputeShader, ReloadKeepsTheWorkingProgramUntilTheSourceBuildsAgain)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("shaders/step.comp", doesNotCompile);
    ScopedWorkingDir cwd(dir.path());
    testing::internal::CaptureStdout();
    ComputeShader program = [] {
        GlContext::ExpectErrors compilerLog;
        return ComputeShader("shaders/step.comp");
    }();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(program.ID, 0u);

    // Fixed after a failed start: the next reload builds it and dispatches take effect.
    dir.write("shaders/step.comp", addColumn);
    ASSERT_TRUE(program.reload());
    const unsigned int working = program.ID;
    EXPECT_NE(working, 0u);
    EXPECT_EQ(dispatchOnce(program, 2), (Texels{2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5}));

    for (const char* broken : {doesNotCompile, doesNotLink}) {
        dir.write("shaders/step.comp", broken);
        testing::internal::CaptureStdout();
        {
            GlContext::ExpectErrors compilerLog;
            EXPECT_FALSE(program.reload());
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("shaders/step.comp", 0), 0u);
        EXPECT_EQ(program.ID, working);
        EXPECT_EQ(dispatchOnce(program, 7)[1], 8.0f); // still the first program
    }
    std::filesystem::remove(dir.path() / "shaders/step.comp");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(program.reload());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(program.ID, working);

    dir.write("shaders/step.comp", scaledRowsAndColumns);
    EXPECT_TRUE(program.reload());
    EXPECT_NE(program.ID, working);
    EXPECT_EQ(dispatchOnce(program, 1), (Texels{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}));
}

// A program of two files: main in one, the function it declares in the other.
TEST(ComputeShader, PartsAreCompiledOnTheirOwnAndLinkedIntoOneProgram)
{
    GlContext::hidden();
    TempDir dir;
    dir.write("shaders/main.comp", R"(#version 450 core
layout(local_size_x = 4, local_size_y = 4) in;
layout(r32f, binding = 0) uniform writeonly image2D target;
uniform float value;
float shifted(float v, int column);
void main() {
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    imageStore(target, texel, vec4(shifted(value, texel.x)));
}
)");
    const auto part = [&](const char* body) {
        dir.write("shaders/part.comp", std::string("#version 450 core\nfloat shifted(float v, int column) { ") + body + " }\n");
    };
    part("return v + column;");
    ScopedWorkingDir cwd(dir.path());
    ComputeShader program("shaders/main.comp", {"shaders/part.comp"});
    ASSERT_NE(program.ID, 0u);
    EXPECT_EQ(program.sources.files(), (std::vector<std::string>{"shaders/main.comp", "shaders/part.comp"}));
    EXPECT_EQ(dispatchOnce(program, 2), (Texels{2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5}));
    const unsigned int working = program.ID;

    // A broken part is named as its own file, and the program built before keeps running.
    part("return v + ;");
    testing::internal::CaptureStdout();
    {
        GlContext::ExpectErrors compilerLog;
        EXPECT_FALSE(program.reload());
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("shaders/part.comp\nERROR::SHADER_COMPILATION_ERROR of type: COMPUTE\n", 0), 0u) << out;
    EXPECT_EQ(program.ID, working);
    EXPECT_EQ(dispatchOnce(program, 2)[1], 3.0f);

    part("return v * column;");
    ASSERT_TRUE(program.reload());
    EXPECT_EQ(dispatchOnce(program, 2), (Texels{0, 2, 4, 6, 0, 2, 4, 6, 0, 2, 4, 6, 0, 2, 4, 6}));
}

// One file, two programs: the second built with a define. Compiler messages give the same line
// numbers in both, and build leaves the program in use alone until the owner adopts the new one.
TEST(ComputeShader, ADefineMakesASecondProgramFromTheSameFile)
{
    GlContext::hidden();
    TempDir dir;
    const std::string source = R"(#version 450 core
layout(local_size_x = 4, local_size_y = 4) in;
layout(r32f, binding = 0) uniform writeonly image2D target;
uniform float value;
void main() {
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
#ifdef TWICE
    imageStore(target, texel, vec4(2.0 * value + texel.x));
#else
    imageStore(target, texel, vec4(value + texel.x));
#endif
}
)";
    dir.write("shaders/main.comp", source);
    ScopedWorkingDir cwd(dir.path());
    ComputeShader plain("shaders/main.comp");
    ComputeShader twice("shaders/main.comp", {}, "TWICE");
    EXPECT_EQ(dispatchOnce(plain, 2)[1], 3.0f);
    EXPECT_EQ(dispatchOnce(twice, 2)[1], 5.0f);

    // Line 8 broken where TWICE is defined: only that program fails, and says line 8.
    std::string broken = source;
    broken.replace(broken.find("    imageStore(target, texel, vec4(2.0"), 4, "    not glsl; ");
    dir.write("shaders/main.comp", broken);
    const unsigned int working = twice.ID;
    testing::internal::CaptureStdout();
    {
        GlContext::ExpectErrors compilerLog;
        EXPECT_EQ(twice.build(), 0u);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("0:8("), std::string::npos) << out;
    EXPECT_EQ(twice.ID, working);
    EXPECT_TRUE(plain.reload());

    dir.write("shaders/main.comp", source);
    const unsigned int fresh = twice.build();
    ASSERT_NE(fresh, 0u);
    EXPECT_EQ(twice.ID, working) << "not in use before it is adopted";
    EXPECT_EQ(dispatchOnce(twice, 3)[1], 7.0f);
    twice.adopt(fresh);
    EXPECT_EQ(twice.ID, fresh);
    EXPECT_EQ(dispatchOnce(twice, 3)[0], 6.0f);
}

} // namespace
