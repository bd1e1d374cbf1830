/*
 * Runs jobs through a SideContext and checks from the calling thread what crosses between the two:
 * texture contents in both directions, an exception, and GL error messages. A test hands a lambda
 * to start, waits in finish, and only then reads what the lambda wrote through its references. The
 * fixture calls GlContext::hidden before each test body, because Target already issues GL calls in
 * its constructor.
 */
#include "gpu/SideContext.h"
#include "support/GlContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int side = 64;

// A square texture with a framebuffer around it, made in the current context.
struct Target {
    GLuint texture = 0;
    GLuint framebuffer = 0;

    Target()
    {
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        glTextureStorage2D(texture, 1, GL_RGBA8, side, side);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    }
    ~Target()
    {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    // Drawn through the rasteriser, not written by the CPU: the work a job must wait for.
    void clear(const std::array<float, 4>& colour) const
    {
        glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, colour.data());
    }
};

std::vector<unsigned char> texels(GLuint texture)
{
    // Four bytes per texel make 4 * 64 * 64 = 16384. A row is 256 bytes, a multiple of four, so
    // GL's default pack alignment adds no padding.
    std::vector<unsigned char> data(4 * side * side);
    glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(data.size()), data.data());
    return data;
}

class SideContextTest : public testing::Test {
protected:
    void SetUp() override { GlContext::hidden(); }
};

TEST_F(SideContextTest, JobSeesTheCallersWorkAndTheCallerSeesTheJobs)
{
    Target mine;
    Target theirs;
    // Declared after both targets, so it is destroyed before the textures its jobs use.
    SideContext context;
    // Several rounds: each job must wait for the clear just queued, not an earlier one.
    for (int round = 1; round <= 3; ++round) {
        // Levels 0.25, 0.5 and 0.75 read back as about 64, 128 and 191. A value left from the
        // round before is off by some 64, far beyond the tolerance of 1.
        const float level = static_cast<float>(round) / 4.0f;
        mine.clear({level, 0.0f, 0.0f, 1.0f});
        std::thread::id ran;
        std::vector<unsigned char> seen;
        context.start([&] {
            ran = std::this_thread::get_id();
            seen = texels(mine.texture);
            // A framebuffer is not shared between contexts: the job makes its own.
            GLuint framebuffer = 0;
            glCreateFramebuffers(1, &framebuffer);
            glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, theirs.texture, 0);
            const std::array<float, 4> colour = {0.0f, level, 0.0f, 1.0f};
            glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, colour.data());
            glDeleteFramebuffers(1, &framebuffer);
        });
        context.finish();
        EXPECT_NE(std::this_thread::get_id(), ran);
        const long expected = std::lround(level * 255.0f);
        // Fatal on failure, because the next lines index into seen.
        ASSERT_EQ(4u * side * side, seen.size());
        EXPECT_NEAR(expected, seen[0], 1) << "round " << round;
        // Size minus 4 is the red byte of the last texel, so both ends of the image are checked.
        // Below, 1 and size minus 3 are the matching green bytes.
        EXPECT_NEAR(expected, seen[seen.size() - 4], 1) << "round " << round;
        const std::vector<unsigned char> written = texels(theirs.texture);
        EXPECT_NEAR(expected, written[1], 1) << "round " << round;
        EXPECT_NEAR(expected, written[written.size() - 3], 1) << "round " << round;
    }
}

TEST_F(SideContextTest, FinishRethrowsWhatTheJobThrewAndTheThreadGoesOn)
{
    SideContext context;
    context.finish(); // nothing started: returns at once
    context.start([] { throw std::runtime_error("job failed"); });
    EXPECT_THROW(
        {
            try {
                context.finish();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ("job failed", error.what());
                // Thrown on so that EXPECT_THROW still sees it after the text was compared.
                throw;
            }
        },
        std::runtime_error);
    context.finish(); // reported once

    int runs = 0;
    context.start([&] { ++runs; });
    // Starting again finishes the job before, which did run.
    context.start([&] { ++runs; });
    context.finish();
    EXPECT_EQ(2, runs);
}

TEST_F(SideContextTest, GlErrorsOfTheJobReachTheCallersDebugOutput)
{
    SideContext context;
    // Empties the list first, so that what is taken later came from this job.
    GlContext::takeMessages();
    {
        GlContext::ExpectErrors errors;
        // A core profile rejects a texture name that glGenTextures never returned.
        context.start([] { glBindTexture(GL_TEXTURE_2D, 0xdeadbeef); });
        context.finish();
    }
    const std::vector<std::string> messages = GlContext::takeMessages();
    EXPECT_FALSE(messages.empty()) << "an error in the side context went unreported";
}

} // namespace
