/*
 * Checks the matrices and depth texture of a shadow cube map, and the sample kernel and noise used
 * for ambient occlusion. The matrix and sample tests compare results with formulas and a random
 * sequence worked out separately here. The tests that build a CubeMap or an SSAO first call
 * GlContext::hidden() and set the shared Window size, then read the stored textures back from GL.
 */
#include "app/Window.h"
#include "render/CubeMap.h"
#include "render/GBuffer.h"
#include "render/SSAO.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <random>

namespace {

// The division by w gives the perspective: a visible point lies within -1 to 1 on each axis. A
// point with clip.w of zero has no result, so callers pass points in front of the face.
glm::vec3 ndc(const glm::mat4& m, glm::vec3 p)
{
    const glm::vec4 clip = m * glm::vec4(p, 1.0f);
    return glm::vec3(clip) / clip.w;
}

// Where OpenGL's cube-map lookup puts direction v on face `face` (major axis ma, coordinates
// sc and tc divided by |ma|): the face matrices must draw v exactly there.
glm::vec2 lookupCoordinates(int face, glm::vec3 v)
{
    // Every divisor is positive on its own face, since v.x is negative on face 1 and -v.x is not.
    // For face 0 and v = (5, 1.5, -2.5) the result is (0.5, -0.3).
    switch (face) {
    case 0: return glm::vec2(-v.z, -v.y) / v.x;
    case 1: return glm::vec2(v.z, -v.y) / -v.x;
    case 2: return glm::vec2(v.x, v.z) / v.y;
    case 3: return glm::vec2(v.x, -v.z) / -v.y;
    case 4: return glm::vec2(v.x, -v.y) / v.z;
    default: return glm::vec2(-v.x, -v.y) / -v.z;
    }
}

// The order follows GL_TEXTURE_CUBE_MAP_POSITIVE_X + face and the cases above; one index serves
// all three.
const glm::vec3 faceAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

} // namespace

TEST(CubeShadow, FaceMatricesMatchTheCubeLookupAndTheDepthRange)
{
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 25.0f);
    // The point (5, 0, 0) seen from a light at the origin: centre of +X, depth (26 - 10) / 24.
    const std::vector<glm::mat4> atOrigin = CubeMap::faceTransforms(glm::vec3(0), projection);
    ASSERT_EQ(atOrigin.size(), 6u);
    const glm::vec3 p = ndc(atOrigin[0], glm::vec3(5, 0, 0));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.z, 2.0f / 3.0f, 1e-6f);

    const glm::vec3 light(1, -2, 3);
    const std::vector<glm::mat4> faces = CubeMap::faceTransforms(light, projection);
    for (int face = 0; face < 6; ++face) {
        const glm::vec3 axis = faceAxes[face];
        // Off-axis points inside the face's frustum, sideways by up to 0.8 of the distance.
        for (glm::vec3 side : {glm::vec3(0.8f, 0.3f, -0.5f), glm::vec3(-0.4f, 0.6f, 0.7f)}) {
            // Removing the part of side along the axis keeps the distance along it at exactly 5,
            // so every face expects the same depth of 2/3.
            const glm::vec3 v = 5.0f * axis + 5.0f * (side - glm::dot(side, axis) * axis);
            const glm::vec3 q = ndc(faces[face], light + v);
            const glm::vec2 expected = lookupCoordinates(face, v);
            EXPECT_NEAR(q.x, expected.x, 1e-5f) << "face " << face;
            EXPECT_NEAR(q.y, expected.y, 1e-5f) << "face " << face;
            EXPECT_NEAR(q.z, 2.0f / 3.0f, 1e-5f) << "face " << face;
        }
        // Nearer than the near plane or beyond the far plane: outside the depth range.
        EXPECT_LT(ndc(faces[face], light + 0.5f * axis).z, -1.0f) << "face " << face;
        // With near 1 and far 25 the depth at distance d is (26d - 50) / (24d): about -3.08 at 0.5
        // and 1.003 at 26.
        EXPECT_GT(ndc(faces[face], light + 26.0f * axis).z, 1.0f) << "face " << face;
    }
}

TEST(CubeShadow, DepthCubeIsOneLayeredTarget)
{
    GlContext::hidden();
    Window::width = 64;
    Window::height = 64;
    ScopedWorkingDir cwd(sourceDir());
    CubeMap cube(glm::vec3(0), 512); // the face size does not follow the argument
    ASSERT_EQ(cube.shadowTransforms.size(), 6u);
    EXPECT_EQ(cube.shadowTransforms, CubeMap::faceTransforms(glm::vec3(0), cube.shadowProj));
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.depthCubemap);
    for (int face = 0; face < 6; ++face) {
        int format = 0, width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(format, GL_DEPTH_COMPONENT) << "face " << face;
        EXPECT_EQ(width, 1024) << "face " << face;
        EXPECT_EQ(height, 1024) << "face " << face;
    }
    int layered = 0;
    // Layered means the whole cube is attached rather than one face, so a single pass can reach
    // all six.
    glGetNamedFramebufferAttachmentParameteriv(cube.fbo, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_LAYERED, &layered);
    EXPECT_EQ(layered, GL_TRUE);
    EXPECT_EQ(glCheckNamedFramebufferStatus(cube.fbo, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST(Occlusion, KernelLiesInTheWeightedHemisphere)
{
    std::vector<glm::vec3> kernel, noise;
    SSAO::buildSamples(kernel, noise);
    ASSERT_EQ(kernel.size(), 64u);
    ASSERT_EQ(noise.size(), 16u);
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        const float t = static_cast<float>(i) / 64.0f;
        EXPECT_GE(kernel[i].z, 0.0f) << "sample " << i;
        // The weight is an upper bound, as a random factor shortens each sample further: 0.1 for
        // sample 0, 0.325 for sample 32. The small margin absorbs rounding.
        EXPECT_LE(glm::length(kernel[i]), (0.1f + 0.9f * t * t) * (1.0f + 1e-6f)) << "sample " << i;
    }
    for (const glm::vec3& n : noise) {
        EXPECT_EQ(n.z, 0.0f);
        EXPECT_LE(glm::abs(n.x), 1.0f);
        EXPECT_LE(glm::abs(n.y), 1.0f);
    }
}

TEST(Occlusion, SamplesComeFromTheMinimalStandardSequence)
{
    // The standard library's generator with multiplier 16807 runs the same sequence from seed 1.
    std::minstd_rand0 reference(1);
    // The generator yields 1 to 2^31 - 2, so subtracting 1 and scaling gives values from 0 to 1.
    auto draw = [&] { return static_cast<float>(reference() - 1) * 0x1p-31f; };
    // Each draw needs its own statement, because C++ leaves the evaluation order of constructor
    // arguments open. The order z, y, x is part of what is checked; z stays non-negative, which
    // makes the hemisphere.
    const float z = draw();
    const float y = static_cast<float>(2.0 * draw() - 1.0);
    const float x = static_cast<float>(2.0 * draw() - 1.0);
    const float scale = draw() * 0.1f; // sample 0 carries the smallest weight
    const glm::vec3 first = glm::normalize(glm::vec3(x, y, z)) * scale;
    // 64 samples take four draws each, 256 in all. Four are used above, so skipping 252 leaves the
    // next draw at the first noise vector.
    for (int i = 4; i < 256; ++i)
        draw();
    const float noiseY = static_cast<float>(2.0 * draw() - 1.0);
    const float noiseX = static_cast<float>(2.0 * draw() - 1.0);

    std::vector<glm::vec3> kernel, noise;
    SSAO::buildSamples(kernel, noise);
    EXPECT_NEAR(kernel[0].x, first.x, 1e-7f);
    EXPECT_NEAR(kernel[0].y, first.y, 1e-7f);
    EXPECT_NEAR(kernel[0].z, first.z, 1e-7f);
    EXPECT_EQ(noise[0], glm::vec3(noiseX, noiseY, 0.0f));

    // Every rebuild starts the sequence again.
    std::vector<glm::vec3> kernelAgain, noiseAgain;
    SSAO::buildSamples(kernelAgain, noiseAgain);
    EXPECT_EQ(kernel, kernelAgain);
    EXPECT_EQ(noise, noiseAgain);
}

TEST(Occlusion, ResizeRebuildsTheSameKernelAndNoiseTexture)
{
    GlContext::hidden();
    Window::width = 64;
    Window::height = 48;
    ScopedWorkingDir cwd(sourceDir());
    // Declared before ssao, which receives its address, so it is also destroyed after it.
    GBuffer gbuffer;
    SSAO ssao(&gbuffer);
    // Captures ssao by reference, so each call reads the texture that noiseTexture names at that
    // moment. The size passed to GL is in bytes: 48 floats, 192 bytes.
    auto noisePixels = [&] {
        std::vector<float> pixels(4 * 4 * 3);
        glGetTextureImage(ssao.noiseTexture, 0, GL_RGB, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(float)),
                          pixels.data());
        return pixels;
    };
    // A copy, because a reference would compare the rebuilt kernel with itself.
    const std::vector<glm::vec3> kernel = ssao.ssaoKernel;
    const std::vector<float> noise = noisePixels();
    ssao.resize();
    EXPECT_EQ(ssao.ssaoKernel, kernel);
    EXPECT_EQ(noisePixels(), noise);

    std::vector<glm::vec3> expectedKernel, expectedNoise;
    SSAO::buildSamples(expectedKernel, expectedNoise);
    EXPECT_EQ(ssao.ssaoKernel, expectedKernel);
    for (std::size_t i = 0; i < expectedNoise.size(); ++i) {
        // The texture holds half floats: about three decimal digits survive.
        EXPECT_NEAR(noise[3 * i], expectedNoise[i].x, 1e-3f) << "noise " << i;
        // Between 0.5 and 1 half floats lie 1/2048 apart, so rounding stays well below the
        // tolerance. Zero is stored exactly and needs none.
        EXPECT_NEAR(noise[3 * i + 1], expectedNoise[i].y, 1e-3f) << "noise " << i;
        EXPECT_EQ(noise[3 * i + 2], 0.0f) << "noise " << i;
    }
}
