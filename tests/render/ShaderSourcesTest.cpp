#include "gpu/Shader.h"
#include "model/Mesh.h"
#include "render/Quad.h"
#include "support/GlContext.h"
#include "support/TempDir.h"
#include "water/Caustics.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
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
          "cubeShadowMap", "caustics", "ssao", "shadowMap", "background", "shafts", "shaftsLayout", "light.direction", "light.diffuse",
          "cubeShadowBands[0]", "cubeShadowBands[5]", "plight[0].position", "plight[0].quadratic", "material.shininess", "lightSpaceMatrix", "viewPos",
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
         {"gPosition", "gNormal", "texNoise", "viewDepth", "samples[0]", "samples[63]", "projection", "view",
          "screenSize"}},
        {"assets/shaders/ssao.vert", "assets/shaders/ssao_blur.frag", nullptr, {"ssaoInput"}},
        {"assets/shaders/ssao.vert", "assets/shaders/ssao_mark.frag", nullptr, {"gPosition", "view", "screenSize"}},
        {"assets/shaders/ssao.vert", "assets/shaders/ssao_join.frag", nullptr, {"ssaoInput", "gPosition", "view"}},
        {"assets/shaders/cubeShadow.vert", "assets/shaders/cubeShadow.frag", "assets/shaders/cubeShadow.geom",
         {"model", "gBones", "animated", "shadowMatrices[0]", "shadowMatrices[5]", "lightPos", "far_plane"}},
        // The same vertex stage picking the face itself (CubeMap::layeredShader).
        {"assets/shaders/cubeShadow.vert", "assets/shaders/cubeShadow.frag", nullptr,
         {"model", "gBones", "animated", "instanced", "shadowMatrices[0]", "shadowMatrices[5]", "cubeLayered", "cubeFace",
          "cubeShadowBands[0]", "cubeShadowBands[5]"}},
        {"assets/shaders/water/gbuffer-water.vert", "assets/shaders/water/gbuffer-water.frag", nullptr,
         {"model", "projection", "view", "tex"}},
        {"assets/shaders/water/caustics.vert", "assets/shaders/water/caustics.frag", nullptr,
         {"targetSize", "splat", "intensities"}},
        {"assets/shaders/sky/environment.vert", "assets/shaders/sky/environment.frag", nullptr,
         {"model", "projection", "view"}},
        {"assets/shaders/main.vert", "assets/shaders/view.frag", nullptr, {"mode", "screenSize", "cubeShadowBands[0]"}},
        {"assets/shaders/main.vert", "assets/shaders/shafts.frag", nullptr,
         {"caustics", "lightSpaceMatrix", "shaftsLayout", "viewPos", "projection", "view"}},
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

// A float colour target with a depth buffer, bound while the object lives.
class FloatTarget {
public:
    FloatTarget(int width, int height, GLenum format) : width(width), height(height)
    {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ~FloatTarget()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, &colour);
        glDeleteFramebuffers(1, &fbo);
    }
    std::vector<glm::vec4> read() const
    {
        std::vector<glm::vec4> pixels(size_t(width) * size_t(height));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
        return pixels;
    }
    int width, height;
    GLuint fbo = 0, colour = 0, depth = 0;
};

GLuint floatTexture(int width, int height, GLenum format, const std::vector<glm::vec4>& texels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

// The light-space matrix of the world's directional light (0.01, -1, 0).
glm::mat4 lightSpace()
{
    const glm::vec3 d(0.01f, -1.0f, 0.0f);
    return glm::ortho(-18.0f, 18.0f, -18.0f, 18.0f, 1.0f, 30.0f) *
           glm::lookAt(-2.0f * d, glm::vec3(0.0f), glm::vec3(0, 1, 0));
}

// A still horizontal sheet spanning the light's whole view, at height `y`.
Mesh sheetAt(float y)
{
    std::vector<Vertex> vertices(3);
    const glm::vec3 corners[3] = {{-60, y, -60}, {120, y, -60}, {-60, y, 120}};
    for (int i = 0; i < 3; ++i)
        vertices[size_t(i)] = Vertex{corners[i], {0, 1, 0}, {0, 0}, {}, {}, {}, {}};
    return Mesh(vertices, {0, 1, 2}, {});
}

// The light's volume begins 1 unit below its eye (at y = 2), far under the water line: fish
// swimming higher must still reach the environment target, pressed onto its near plane.
TEST(ShaderSources, EnvironmentKeepsReceiversAboveTheLightsNearPlane)
{
    GlContext::hidden();
    ScopedWorkingDir cwd(sourceDir());
    Shader shader("assets/shaders/env.vert", "assets/shaders/env.frag", nullptr);
    for (float y : {-14.0f, 5.0f}) {
        SCOPED_TRACE(y);
        Mesh sheet = sheetAt(y);
        FloatTarget target(8, 8, GL_RGBA32F);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        shader.use();
        shader.setMat4("lightSpaceMatrix", lightSpace());
        shader.setMat4("model", glm::mat4(1.0f));
        shader.setInt("animated", 0);
        sheet.draw(shader);
        const glm::vec4 centre = target.read()[4 * 8 + 4];
        EXPECT_NEAR(centre.y, y, 1e-3) << "the receiver's world position";
        const float depth = (lightSpace() * glm::vec4(0, y, 0, 1)).z * 0.5f + 0.5f;
        EXPECT_NEAR(centre.w, std::max(depth, 0.0f), 1e-3);
    }
}

struct SkinCase {
    const char* what;
    int animated;
    glm::ivec4 ids;
    glm::vec4 weights;
    float expectedZ;
};

// One screen-covering triangle through the environment program (it writes the world
// position): bone k translates by 0.1 * (k + 1) along z, which keeps the triangle on screen.
TEST(ShaderSources, ModelProgramsSkinWithTheBoneBlock)
{
    GlContext::hidden();
    ScopedWorkingDir cwd(sourceDir());
    Shader shader("assets/shaders/env.vert", "assets/shaders/env.frag", nullptr);
    const SkinCase cases[] = {
        {"still objects ignore the bones", 0, {3, 0, 0, 0}, {1, 0, 0, 0}, 0.0f},
        {"one bone moves the vertex", 1, {3, 0, 0, 0}, {1, 0, 0, 0}, 0.4f},
        {"weights blend bones", 1, {1, 5, 0, 0}, {0.5f, 0.5f, 0, 0}, 0.4f},
        {"a vertex bound to no bone keeps its rest pose", 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f},
        {"an id past the block is skipped", 1, {2, 400, 0, 0}, {1, 1, 0, 0}, 0.3f},
    };
    // Bone matrices as the model hands them over: row-major, uploaded transposed.
    float block[100][16] = {};
    for (int k = 0; k < 100; ++k) {
        glm::mat4 rowMajor = glm::transpose(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 0.1f * float(k + 1))));
        std::copy_n(glm::value_ptr(rowMajor), 16, block[k]);
    }
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vertex> vertices(3);
        const glm::vec3 corners[3] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
        for (int i = 0; i < 3; ++i) {
            vertices[size_t(i)] = Vertex{corners[i], {0, 0, 1}, {0, 0}, {}, {}, {}, {}};
            for (int k = 0; k < 4; ++k) {
                vertices[size_t(i)].boneIds[k] = c.ids[k];
                vertices[size_t(i)].boneWeights[k] = c.weights[k];
            }
        }
        Mesh mesh(vertices, {0, 1, 2}, {});
        FloatTarget target(4, 4, GL_RGBA32F);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        shader.use();
        shader.setMat4("lightSpaceMatrix", glm::mat4(1.0f));
        shader.setMat4("model", glm::mat4(1.0f));
        shader.setInt("animated", c.animated);
        glUniformMatrix4fv(glGetUniformLocation(shader.ID, "gBones"), 100, GL_TRUE, &block[0][0]);
        mesh.draw(shader);
        const glm::vec4 centre = target.read()[2 * 4 + 2];
        EXPECT_NEAR(centre.z, c.expectedZ, 1e-4);
        // w is the light-space depth in [0, 1] that the shadow and caustics lookups compare.
        EXPECT_NEAR(centre.w, c.expectedZ * 0.5f + 0.5f, 1e-3);
    }
}


using NormalField = std::function<glm::vec2(float, float)>;

// Renders the caustics of a small surface grid onto an empty environment (every ray ends on the
// pool floor), one frame after another with the same passes and target, one frame for each
// field (the surface normal's x and z at a world position); returns every frame.
std::vector<std::vector<glm::vec4>> renderCausticsFrames(int target, const std::vector<NormalField>& frames)
{
    const int grid = 64;
    const float scale = 29.033335f;
    const GLuint environment = floatTexture(grid, grid, GL_RGBA16F, std::vector<glm::vec4>(size_t(grid * grid), {0, 0, 0, 1}));
    Shader resolve("assets/shaders/water/caustics.vert", "assets/shaders/water/caustics.frag", nullptr);
    // The pool box as the scene has it.
    Caustics caustics(target, grid, grid, glm::scale(glm::mat4(1.0f), glm::vec3(30.0f)));
    FloatTarget result(target, target, GL_RGBA16F);
    std::vector<std::vector<glm::vec4>> rendered;
    for (const NormalField& normalAt : frames) {
        std::vector<glm::vec4> state(size_t(grid * grid));
        for (int j = 0; j < grid; ++j)
            for (int i = 0; i < grid; ++i) {
                const float x = float(i) / grid - 0.5f, z = float(j) / grid - 0.5f;
                const glm::vec2 n = normalAt(x * scale, z * scale);
                state[size_t(j * grid + i)] = glm::vec4(0.0f, 0.0f, n.x, n.y);
            }
        const GLuint stateTexture = floatTexture(grid, grid, GL_RGBA32F, state);
        glEnable(GL_DEPTH_TEST);
        caustics.render(stateTexture, environment, lightSpace(), glm::vec3(0.01f, -1.0f, 0.0f), resolve);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the caller's depth test is given back";
        rendered.push_back(result.read());
        glDeleteTextures(1, &stateTexture);
    }
    glDeleteTextures(1, &environment);
    return rendered;
}

std::vector<glm::vec4> renderCaustics(int target, const NormalField& normalAt)
{
    return renderCausticsFrames(target, {normalAt}).front();
}

TEST(ShaderSources, FlatWaterCastsEvenLightAndALensFocusesIt)
{
    GlContext::hidden();
    ScopedWorkingDir cwd(sourceDir());
    const int size = 128;

    const std::vector<glm::vec4> flat = renderCaustics(size, [](float, float) { return glm::vec2(0.0f); });
    int written = 0;
    for (const glm::vec4& texel : flat) {
        if (texel.g < 0.5f)
            continue;
        ++written;
        ASSERT_NEAR(texel.r, 1.0f, 0.03f) << "flat water neither focuses nor spreads light";
    }
    // The surface covers about (29 / 36)^2 of the light's view; the rest stays cleared.
    EXPECT_GT(written, size * size / 2);
    EXPECT_LT(written, size * size * 3 / 4);

    // Neighbouring triangles share their snapped edges, so none of the square is left dark,
    // also where a row or column of landings falls on texel centres.
    for (const int side : {size, 1024}) {
        SCOPED_TRACE(side);
        const std::vector<glm::vec4> even = side == size ? flat : renderCaustics(side, [](float, float) {
            return glm::vec2(0.0f);
        });
        int left = side, right = -1, bottom = side, top = -1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (even[size_t(y * side + x)].g > 0.5f) {
                    left = std::min(left, x), right = std::max(right, x);
                    bottom = std::min(bottom, y), top = std::max(top, y);
                }
        int dark = 0;
        for (int y = bottom + 1; y < top; ++y)
            for (int x = left + 1; x < right; ++x)
                dark += even[size_t(y * side + x)].g > 0.5f ? 0 : 1;
        EXPECT_EQ(0, dark) << "unlit texels inside the lit square " << left << ".." << right << " x " << bottom
                           << ".." << top;
    }

    // A dome 3 units wide bends rays towards its centre: half-way to a focus on the pool floor
    // 28.5 units below, which squeezes the light into a quarter of the area.
    const std::vector<glm::vec4> lens = renderCaustics(size, [](float x, float z) {
        return x * x + z * z < 9.0f ? glm::vec2(x, z) / 14.0f : glm::vec2(0.0f);
    });
    const glm::vec4 centre = lens[size_t(size / 2 * size + size / 2)];
    EXPECT_EQ(centre.g, 1.0f);
    EXPECT_GT(centre.r, 2.5f);
    EXPECT_NEAR(lens[size_t(size / 2 * size + size / 8 + size / 16)].r, 1.0f, 0.05f) << "far from the dome";
}

// The passes keep their working buffers from frame to frame: what one frame's light left must not
// show in a later one, neither in the next frame nor in the one after (which may reuse the first
// frame's buffers).
TEST(ShaderSources, EachCausticsFrameShowsOnlyItsOwnLight)
{
    GlContext::hidden();
    ScopedWorkingDir cwd(sourceDir());
    const int size = 128;
    const NormalField flat = [](float, float) { return glm::vec2(0.0f); };
    // Two domes, each squeezing its light towards its centre and stretching it over a ring
    // around that: where a texel keeps a triangle of the flat frames, it shows that triangle's
    // intensity, not the one that lands there now.
    const NormalField lenses = [](float x, float z) {
        const float across = x > 0.0f ? x - 6.0f : x + 6.0f;
        return across * across + z * z < 9.0f ? glm::vec2(across, z) / 14.0f : glm::vec2(0.0f);
    };
    const std::vector<glm::vec4> fresh = renderCaustics(size, lenses);
    // Light space runs along the world's z across and its x up.
    ASSERT_GT(fresh[size_t((size / 2 + size * 6 / 36) * size + size / 2)].r, 2.5f) << "the lenses focus the light";
    const std::vector<std::vector<glm::vec4>> frames = renderCausticsFrames(size, {flat, flat, lenses, lenses, lenses});
    for (size_t frame = 2; frame < frames.size(); ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        int differing = 0;
        for (size_t k = 0; k < fresh.size(); ++k)
            differing += frames[frame][k] == fresh[k] ? 0 : 1;
        EXPECT_EQ(0, differing) << "texels unlike a first frame of the same surface";
    }
}

struct ShaftCase {
    const char* what;
    glm::vec3 eye;
    glm::vec3 forward;
    glm::vec4 caustics; // every texel: r intensity (1 = flat water), g = 1 where light landed
    bool gathers;
};

// The shafts program over a uniform caustics texture. Each texel holds the light gathered along
// its ray up to 1, 2, 3 and 4 quarters of the reach, so it grows from channel to channel
// wherever focused light lies along the ray under the water, and is nothing elsewhere.
TEST(ShaderSources, ShaftsGatherFocusedLightAlongTheRayUnderTheWater)
{
    GlContext::hidden();
    ScopedWorkingDir cwd(sourceDir());
    Shader shader("assets/shaders/main.vert", "assets/shaders/shafts.frag", nullptr);
    Quad quad;
    const ShaftCase cases[] = {
        {"focused light under the water", {0, 0, 0}, {1, 0, 0}, {3, 1, 0, 0}, true},
        {"flat water forms no shaft", {0, 0, 0}, {1, 0, 0}, {1, 1, 0, 0}, false},
        {"where no light landed there is none", {0, 0, 0}, {1, 0, 0}, {3, 0, 0, 0}, false},
        {"above the water no light is scattered", {0, 20, 0}, {0, 1, 0}, {3, 1, 0, 0}, false},
    };
    for (const ShaftCase& c : cases) {
        SCOPED_TRACE(c.what);
        const GLuint caustics = floatTexture(4, 4, GL_RGBA16F, std::vector<glm::vec4>(16, c.caustics));
        FloatTarget target(8, 8, GL_RGBA32F);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        shader.use();
        glm::vec3 eye = c.eye;
        const glm::vec3 up = c.forward.y > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        shader.setVec3("viewPos", eye);
        shader.setMat4("view", glm::lookAt(eye, eye + c.forward, up));
        shader.setMat4("projection", glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 100.0f));
        shader.setMat4("lightSpaceMatrix", lightSpace());
        shader.setVec4("shaftsLayout", glm::vec4(8.0f));  // the image whole, as the target is
        shader.setInt("caustics", 8);
        glActiveTexture(GL_TEXTURE8);
        glBindTexture(GL_TEXTURE_2D, caustics);
        quad.render(&shader);
        glActiveTexture(GL_TEXTURE0);
        const glm::vec4 centre = target.read()[4 * 8 + 4];
        if (c.gathers) {
            EXPECT_GT(centre.x, 0.0f);
            EXPECT_GT(centre.y, centre.x);
            EXPECT_GT(centre.z, centre.y);
            EXPECT_GT(centre.w, centre.z);
        } else {
            EXPECT_EQ(centre, glm::vec4(0.0f));
        }
        glDeleteTextures(1, &caustics);
    }
}

std::string sourceFile(const std::string& relative)
{
    std::ifstream in(sourceDir() / relative);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lighting's highlights raise a cosine to the material's exponent by squaring (frame_light.glsl),
// not through pow. Each pixel of a row holds one cosine; both ways must agree for whole exponents
// across the bits, to pow's own precision (its logarithm and exponential are polynomials).
TEST(ShaderSources, SpecularPowerRaisesToAWholeExponentAsPowDoes)
{
    GlContext::hidden();
    TempDir dir;
    for (const char* include : {"common/lights.glsl", "common/frame_light.glsl"})
        dir.write(std::string("assets/shaders/") + include, sourceFile(std::string("assets/shaders/") + include));
    dir.write("assets/shaders/power.vert", R"(#version 450 core
layout(location = 0) in vec3 aPos;
void main() { gl_Position = vec4(aPos, 1.0); }
)");
    dir.write("assets/shaders/power.frag", R"(#version 450 core
#include "common/lights.glsl"
#include "common/frame_light.glsl"
uniform float exponent;
out vec4 FragColor;
void main()
{
    float x = gl_FragCoord.x / 32.0;
    vec4 clearLow;
    vec4 clearHigh;
    exponentBits(exponent, clearLow, clearHigh);
    FragColor = vec4(specularPower(x, clearLow, clearHigh), pow(x, exponent), 0.0, 1.0);
}
)");
    ScopedWorkingDir cwd(dir.path());
    Shader shader("assets/shaders/power.vert", "assets/shaders/power.frag", nullptr);
    Quad quad;
    for (const float exponent : {0.0f, 1.0f, 2.0f, 3.0f, 5.0f, 32.0f, 100.0f, 170.0f, 255.0f}) {
        SCOPED_TRACE(exponent);
        FloatTarget target(32, 1, GL_RGBA32F);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        shader.use();
        shader.setFloat("exponent", exponent);
        quad.render(&shader);
        const std::vector<glm::vec4> row = target.read();
        for (int i = 0; i < 32; ++i) {
            SCOPED_TRACE(row[size_t(i)].y);
            EXPECT_NEAR(row[size_t(i)].x, row[size_t(i)].y, 1e-3f * row[size_t(i)].y + 1e-7f) << "cosine " << (i + 0.5f) / 32;
        }
    }
}

} // namespace
