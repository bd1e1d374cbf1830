#include "app/FileWatcher.h"
#include "app/Window.h"
#include "camera/Camera.h"
#include "gpu/Shader.h"
#include "model/AnimatedModel.h"
#include "model/GameObject.h"
#include "render/CubeMap.h"
#include "render/GBuffer.h"
#include "render/LightShafts.h"
#include "render/PassSwitches.h"
#include "render/Renderer.h"
#include "render/SkyBoxGBuffer.h"
#include "render/SSAO.h"
#include "render/WaterGBuffer.h"
#include "support/CountingQuery.h"
#include "support/GlContext.h"
#include "support/SceneWindow.h"
#include "support/TempDir.h"
#include "water/Water.h"
#include "world/World.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The window can be created once per process, so every test here shares one running scene,
// built from a copy of the repository's assets (the reload test touches files).
class Frame : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SceneWindow::open();
        World::init();
        testing::internal::CaptureStdout();
        Renderer::init();
        initOutput = testing::internal::GetCapturedStdout();
        FileWatcher::start();
    }

    static void TearDownTestSuite()
    {
        FileWatcher::stop();
        // Its file callbacks hold it: it goes only once the watcher has stopped.
        delete referenceCube;
        referenceCube = nullptr;
        Renderer::free();
        World::free();
        SceneWindow::close();
    }

    static inline std::string initOutput;
    // A second point-light cube, made by the test that compares the frame's cube with it.
    static inline CubeMap* referenceCube = nullptr;
};

void expectDefaultFramebufferAndWindowViewport(const char* after)
{
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "after " << after;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], Window::width) << "after " << after;
    EXPECT_EQ(viewport[3], Window::height) << "after " << after;
    // A pass that draws into depth ranges of its own (the point-light cube) gives them back.
    GLint viewports = 0;
    glGetIntegerv(GL_MAX_VIEWPORTS, &viewports);
    for (GLuint i = 0; i < static_cast<GLuint>(viewports); ++i) {
        GLdouble range[2] = {-1.0, -1.0};
        glGetDoublei_v(GL_DEPTH_RANGE, i, range);
        EXPECT_EQ(range[0], 0.0) << "after " << after << ", viewport " << i;
        EXPECT_EQ(range[1], 1.0) << "after " << after << ", viewport " << i;
    }
}

int textureWidth(unsigned int texture)
{
    int width = 0;
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &width);
    return width;
}

void waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 100 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A window-sized RGBA float target as four floats a pixel.
std::vector<float> windowTexels(unsigned int texture)
{
    std::vector<float> texels(static_cast<std::size_t>(Window::width) * Window::height * 4);
    glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * sizeof(float)),
                      texels.data());
    return texels;
}

} // namespace

TEST_F(Frame, InitGreetsOnce)
{
    EXPECT_EQ(initOutput, "hello\n");
}

TEST_F(Frame, EveryPassReturnsToTheWindow)
{
    World::update(1.0f / 60.0f);
    Renderer::render(); // settles any resize the window raised at start-up
    const std::pair<const char*, std::function<void()>> passes[] = {
        {"geometry", [] { Renderer::gbuffer->render(); }},
        {"environment", [] { Renderer::gbuffer->renderEnvironment(); }},
        {"ambient occlusion", [] { Renderer::ssao->render(); }},
        {"water geometry", [] { Renderer::waterGBuffer->render(); }},
        {"sky box", [] { Renderer::skyBoxGBuffer->render(); }},
        {"point-light shadow", [] { Renderer::cubeMap->render(); }},
        {"caustics", [] { World::renderCaustics(Renderer::gbuffer->gEnvironment); }},
        {"whole frame", [] { Renderer::render(); }},
    };
    for (const auto& [name, pass] : passes) {
        pass();
        expectDefaultFramebufferAndWindowViewport(name);
    }
}

TEST_F(Frame, ImageIsNeitherUniformNorNaN)
{
    for (int i = 0; i < 3; ++i) {
        World::update(1.0f / 60.0f);
        Renderer::render();
    }
    const int w = Window::width;
    const int h = Window::height;
    std::vector<float> pixels(static_cast<std::size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, pixels.data());
    float lowest = 1.0f, highest = 0.0f;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_TRUE(std::isfinite(pixels[i]) && std::isfinite(pixels[i + 1]) && std::isfinite(pixels[i + 2]));
        const float luminance = 0.2126f * pixels[i] + 0.7152f * pixels[i + 1] + 0.0722f * pixels[i + 2];
        lowest = std::min(lowest, luminance);
        highest = std::max(highest, luminance);
    }
    // Sky, water and objects differ by far more than one step of an 8-bit channel.
    EXPECT_GT(highest - lowest, 0.1f);
    // The G-buffer's positions are finite wherever something was drawn.
    std::vector<float> positions(static_cast<std::size_t>(w) * h * 4);
    glGetTextureImage(Renderer::gbuffer->gPosition, 0, GL_RGBA, GL_FLOAT,
                      static_cast<GLsizei>(positions.size() * sizeof(float)), positions.data());
    for (float value : positions)
        ASSERT_TRUE(std::isfinite(value));
}

// The lighting and occlusion passes tell drawn pixels from empty ones by the position's w alone.
TEST_F(Frame, PositionWMarksExactlyThePixelsWithGeometry)
{
    World::update(1.0f / 60.0f);
    Renderer::render();
    const std::vector<float> positions = windowTexels(Renderer::gbuffer->gPosition);
    const std::vector<float> normals = windowTexels(Renderer::gbuffer->gNormal);
    const std::size_t count = positions.size();
    std::size_t drawn = 0;
    std::size_t empty = 0;
    for (std::size_t i = 0; i < count; i += 4) {
        const float n2 = normals[i] * normals[i] + normals[i + 1] * normals[i + 1] + normals[i + 2] * normals[i + 2];
        const bool hasGeometry = n2 > 0.01f;
        ASSERT_EQ(positions[i + 3], hasGeometry ? 1.0f : 0.0f) << "pixel " << i / 4;
        ++(hasGeometry ? drawn : empty);
    }
    // The start-up view shows the pool and the sky above it.
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(empty, 0u);
}

// The lighting's classifier reads the water G-buffer's position alone: its w must say surface
// (3), wall (2) or nothing (below 1.5) wherever the normal, which the classes light with, does.
TEST_F(Frame, WaterPositionWMarksTheSurfaceAndTheWallsAsTheNormalDoes)
{
    Camera* camera = Window::getCamera();
    camera->setAuto(false);
    const glm::vec3 views[] = {{0.0f, 20.0f, -25.0f}, {0.0f, 4.0f, -12.0f}};
    std::size_t counts[3] = {0, 0, 0}; // nothing, wall, surface
    std::size_t wrong = 0;
    for (const glm::vec3& position : views) {
        camera->position = position;
        camera->yaw = 90.0f;
        camera->pitch = position.y > 14.0f ? -10.0f : 35.0f;
        camera->updateAngle();
        World::update(0.0f);
        Renderer::render();
        const std::vector<float> positions = windowTexels(Renderer::waterGBuffer->gPosition);
        const std::vector<float> normals = windowTexels(Renderer::waterGBuffer->gNormal);
        const std::size_t count = positions.size();
        for (std::size_t i = 0; i < count; i += 4) {
            const float n2 = normals[i] * normals[i] + normals[i + 1] * normals[i + 1] + normals[i + 2] * normals[i + 2];
            const int kind = n2 <= 0.01f ? 0 : normals[i + 3] > 0.5f ? 2 : 1;
            const float w = positions[i + 3];
            const bool marked = kind == 0 ? w < 1.5f : w == (kind == 2 ? 3.0f : 2.0f);
            if (!marked && wrong++ == 0)
                ADD_FAILURE() << "pixel " << i / 4 << " of kind " << kind << " has w " << w;
            ++counts[kind];
        }
    }
    camera->setAuto(true);
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(counts[0], 0u);
    EXPECT_GT(counts[1], 0u) << "no wall was seen";
    EXPECT_GT(counts[2], 0u) << "no surface was seen";
}

// The occlusion passes are drawn only where the G-buffer shows geometry; every other pixel must
// still hold what an empty pixel means (unoccluded, far away), or the blur and the lighting would
// read last frame's values there.
TEST_F(Frame, OcclusionIsFoundExactlyWhereGeometryIsAndEmptyPixelsStayUnoccluded)
{
    World::update(1.0f / 60.0f);
    Renderer::render();
    const int w = Window::width;
    const int h = Window::height;
    std::vector<float> positions(static_cast<std::size_t>(w) * h * 4);
    glGetTextureImage(Renderer::gbuffer->gPosition, 0, GL_RGBA, GL_FLOAT,
                      static_cast<GLsizei>(positions.size() * sizeof(float)), positions.data());
    auto drawnAt = [&](int x, int y) { return positions[(static_cast<std::size_t>(y) * w + x) * 4 + 3] > 0.5f; };

    const int hw = SSAO::halfSize(w);
    const int hh = SSAO::halfSize(h);
    std::vector<GLuint> half(static_cast<std::size_t>(hw) * hh);
    glGetTextureImage(Renderer::ssao->ssaoColorBuffer, 0, GL_RED_INTEGER, GL_UNSIGNED_INT,
                      static_cast<GLsizei>(half.size() * sizeof(GLuint)), half.data());
    std::size_t shaded = 0;
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x) {
            // The occlusion and the depth, packed as two halves.
            const glm::vec2 texel = glm::unpackHalf2x16(half[static_cast<std::size_t>(y) * hw + x]);
            // A texel stands for the first window pixel of its 2 x 2 block.
            if (drawnAt(std::min(2 * x, w - 1), std::min(2 * y, h - 1))) {
                ASSERT_GT(texel[1], 0.0f) << "texel " << x << ", " << y;
                ASSERT_LT(texel[1], 1e4f) << "texel " << x << ", " << y << " was not shaded";
                ++shaded;
            } else {
                ASSERT_EQ(texel[0], 1.0f) << "texel " << x << ", " << y;
                ASSERT_EQ(texel[1], 1e4f) << "texel " << x << ", " << y;
            }
        }
    EXPECT_GT(shaded, 0u);

    std::vector<float> joined(static_cast<std::size_t>(w) * h);
    glGetTextureImage(Renderer::ssao->ssaoColorBufferBlur, 0, GL_RED, GL_FLOAT,
                      static_cast<GLsizei>(joined.size() * sizeof(float)), joined.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float ao = joined[static_cast<std::size_t>(y) * w + x];
            if (!drawnAt(x, y)) {
                ASSERT_EQ(ao, 1.0f) << "pixel " << x << ", " << y;
            }
            ASSERT_GE(ao, 0.0f);
            ASSERT_LE(ao, 1.0f);
        }
}

TEST_F(Frame, MinimisedWindowDrawsNothingUntilItHasASizeAgain)
{
    const int width = Window::width;
    const int height = Window::height;
    const unsigned int before = Renderer::gbuffer->gPosition;
    Window::width = 0;
    Window::height = 0;
    Renderer::resize();
    Renderer::resize();
    testing::internal::CaptureStdout();
    Renderer::render();
    Renderer::render();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(Renderer::resizeViewport); // still pending
    EXPECT_EQ(Renderer::gbuffer->gPosition, before);

    Window::width = width / 2;
    Window::height = height / 2;
    glViewport(0, 0, Window::width, Window::height);
    Renderer::render();
    EXPECT_FALSE(Renderer::resizeViewport);
    for (unsigned int texture : {Renderer::gbuffer->gPosition, Renderer::waterGBuffer->gAlbedo,
                                 Renderer::ssao->ssaoColorBufferBlur, Renderer::skyBoxGBuffer->colorTexture})
        EXPECT_EQ(textureWidth(texture), width / 2);

    Window::width = width;
    Window::height = height;
    glViewport(0, 0, width, height);
    Renderer::resize();
    Renderer::render();
    EXPECT_EQ(textureWidth(Renderer::gbuffer->gPosition), width);
}

TEST_F(Frame, ASaveRebuildsItsProgramOnceAtTheNextFrame)
{
    const unsigned int mainProgram = Renderer::mainShader->ID;
    const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(10);
    for (const char* path : {"assets/shaders/main.frag", "assets/shaders/gbuffer.frag",
                             "assets/shaders/water/gbuffer-water.frag", "assets/shaders/cubeShadow.geom",
                             "assets/shaders/ssao.vert"})
        fs::last_write_time(path, later);
    waitFor([] {
        return Renderer::reloadShader && Renderer::gbuffer->shaderChanged && Renderer::waterGBuffer->shaderChanged &&
               Renderer::cubeMap->shaderChanged && Renderer::ssao->shaderChanged;
    });
    ASSERT_TRUE(Renderer::reloadShader) << "the watcher did not see the saves";
    const unsigned int ssaoProgram = Renderer::ssao->shader->ID;

    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        Renderer::render();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "reload skinning/main shaders\nReload GBuffer Shader\nReload GBuffer Shader\nReload ShadowMap Shader\n");
    EXPECT_NE(Renderer::mainShader->ID, mainProgram);
    EXPECT_NE(Renderer::ssao->shader->ID, ssaoProgram);
    EXPECT_FALSE(Renderer::ssao->shaderChanged);
}

namespace {

std::vector<unsigned char> readFrame()
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(Window::width) * Window::height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Window::width, Window::height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The fraction of pixels where a channel differs by more than 5 of 255: the golden frames'
// measure, which absorbs rounding and the odd edge pixel (tests/e2e/ImageDiff.cpp).
double differingFraction(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        bool differs = false;
        for (std::size_t c = 0; c < 3; ++c)
            differs = differs || std::abs(int(a[i + c]) - int(b[i + c])) > 5;
        differing += differs ? 1 : 0;
    }
    return double(differing) / double(a.size() / 3);
}

// The free camera below the surface, looking down at the swarm of the default file.
// The point-light cube draws each face into another depth band each frame (CubeMap), and a
// point right at the edge of its shadow's bias may round either way in another band. Pictures
// that must match to the step start the cube's cycle afresh, so the same scene gives the same
// cube.
void restartCubeCycle()
{
    Renderer::cubeMap->step = 0;
    Renderer::cubeMap->drawnOnce = false;
}

Camera* freeCameraNearTheSwarm()
{
    Camera* camera = Window::getCamera();
    camera->setAuto(false);
    camera->position = glm::vec3(0.0f, 4.0f, -12.0f);
    camera->yaw = 90.0f;
    camera->pitch = -25.0f;
    camera->updateAngle();
    return camera;
}

} // namespace

TEST_F(Frame, SwarmDrawnInstancedLooksAsDrawnFishByFish)
{
    // Below the surface, looking at the swarm of the default file (50 fish) after it spread.
    Camera* camera = freeCameraNearTheSwarm();
    for (int i = 0; i < 30; ++i)
        World::update(1.0f / 60.0f);
    ASSERT_EQ(World::swarm.size(), 50u);

    auto renderWith = [](bool instanced) {
        World::instancedSwarm = instanced;
        Renderer::render();
        return readFrame();
    };
    // The light views draw the instanced copies coarser on purpose, so the two ways are
    // compared as the camera sees them, without the lights' shadows and caustics.
    PassSwitches::pointShadow = PassSwitches::directionalShadow = PassSwitches::caustics = false;
    const std::vector<unsigned char> instanced = renderWith(true);
    const std::vector<unsigned char> fishByFish = renderWith(false);
    PassSwitches::pointShadow = PassSwitches::directionalShadow = PassSwitches::caustics = true;
    EXPECT_LE(differingFraction(instanced, fishByFish), 0.001);

    // The fish are in view: without them the image differs.
    std::vector<float> scales;
    for (GameObject* fish : World::swarm) {
        scales.push_back(fish->scale);
        fish->scale = 0.0f;
    }
    World::update(0.0f); // the instanced copies follow the fish at the next update
    const std::vector<unsigned char> noFish = renderWith(true);
    EXPECT_GT(differingFraction(instanced, noFish), 0.01);
    for (std::size_t i = 0; i < scales.size(); ++i)
        World::swarm[i]->scale = scales[i];
    World::update(0.0f);
    camera->setAuto(true);
}

TEST_F(Frame, EachPassSwitchChangesTheImageAndSwitchingBackRestoresIt)
{
    // Under the water near the swarm: occlusion, both shadows and caustics all show.
    Camera* camera = freeCameraNearTheSwarm();
    // No time passes, so every frame of the same switches is the same image.
    World::update(0.0f);
    restartCubeCycle();
    Renderer::render();
    const std::vector<unsigned char> all = readFrame();
    const auto brightness = [](const std::vector<unsigned char>& image) {
        double sum = 0;
        for (unsigned char value : image)
            sum += value;
        return sum;
    };
    struct Switch {
        const char* name;
        bool* on;
        bool onlyTakesLight; // off, it can only brighten the picture
    };
    const Switch switches[] = {
        {"ssao", &PassSwitches::ssao, true},
        {"point shadow", &PassSwitches::pointShadow, true},
        {"directional shadow", &PassSwitches::directionalShadow, true},
        {"caustics", &PassSwitches::caustics, false},
    };
    for (const auto& [name, on, onlyTakesLight] : switches) {
        SCOPED_TRACE(name);
        *on = false;
        World::update(0.0f);
        Renderer::render();
        const std::vector<unsigned char> off = readFrame();
        EXPECT_NE(off, all) << "turning the pass off changed nothing";
        if (onlyTakesLight) {
            EXPECT_GT(brightness(off), brightness(all));
        }
        *on = true;
        restartCubeCycle();
        Renderer::render();
        EXPECT_EQ(readFrame(), all);
    }
    camera->setAuto(true);
}

// The triangles an object's model draws in full.
GLuint modelTriangles(const GameObject* object)
{
    std::size_t indices = 0;
    for (const Mesh& mesh : object->model->meshes)
        indices += mesh.indices.size();
    return static_cast<GLuint>(indices / 3);
}

namespace {

// Each texel of a point-light cube as the lighting reads it: the face projection's depth in
// [0, 1), or 2 where the last render drew nothing.
std::vector<float> cubeAsRead(const CubeMap& cube)
{
    const std::size_t faceTexels = std::size_t(cube.shadowWidth) * cube.shadowHeight;
    std::vector<float> depth(6 * faceTexels);
    glGetTextureImage(cube.depthCubemap, 0, GL_DEPTH_COMPONENT, GL_FLOAT, GLsizei(depth.size() * sizeof(float)),
                      depth.data());
    for (std::size_t i = 0; i < depth.size(); ++i) {
        const glm::vec2 range = cube.faceDepthRanges[i / faceTexels];
        const float d = (depth[i] - range.x) / (range.y - range.x);
        depth[i] = d < 1.0f ? d : 2.0f;
    }
    return depth;
}

} // namespace

TEST_F(Frame, ThePointShadowCubeHoldsOnlyWhatThisFrameDrew)
{
    // A face is cleared once in CubeMap::depthBands frames, and what older frames left on it
    // must read as nothing drawn. Frame by frame, the cube must read as one cleared whole just
    // before drawing the same scene, while a fish jumps next to the light and back and the
    // swarm swims on. (Where two surfaces cross within a texel, either may win the depth test
    // by a few millionths; a texel read from the wrong frame is off by far more.)
    if (!referenceCube)
        referenceCube = new CubeMap(Renderer::cubeMap->lightPos, 1024);
    GameObject* fish = World::swarm.front();
    const glm::vec3 place = fish->position;
    std::vector<float> before;
    for (unsigned int frame = 0; frame < 2 * CubeMap::depthBands + 2; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 1)
            fish->position = Renderer::cubeMap->lightPos + glm::vec3(1.3f, 0.2f, 0.3f);
        if (frame == 2)
            fish->position = place;
        World::update(frame <= 2 ? 0.0f : 1.0f / 60.0f);
        Renderer::cubeMap->render();
        referenceCube->drawnOnce = false; // so its next render clears every face first
        referenceCube->render();
        const std::vector<float> seen = cubeAsRead(*Renderer::cubeMap);
        const std::vector<float> expected = cubeAsRead(*referenceCube);
        std::size_t wrong = 0, changed = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            wrong += std::abs(seen[i] - expected[i]) > 1e-3f ? 1 : 0;
            changed += !before.empty() && std::abs(before[i] - expected[i]) > 1e-3f ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u);
        if (frame == 1) {
            EXPECT_GT(changed, 8000u) << "the fish next to the light covers much of a face";
        }
        before = expected;
    }
}

TEST_F(Frame, TheVertexStageFillsThePointShadowCubeAsTheGeometryStageDoes)
{
    // Where the vertex stage picks the face, each object is drawn once for every face it
    // reaches, judged on the CPU; the geometry stage judges each triangle. Bodies across the
    // edges and corners of the faces, near the light where they cover most, must leave the
    // same depths either way.
    if (!referenceCube)
        referenceCube = new CubeMap(Renderer::cubeMap->lightPos, 1024);
    ASSERT_TRUE(Renderer::cubeMap->drawsLayered()) << "the driver lets the vertex stage pick the layer";
    referenceCube->facesInVertexStage = false;
    GameObject* fish = World::swarm.front();
    GameObject* shark = World::predators.front();
    const glm::vec3 fishPlace = fish->position;
    const glm::vec3 sharkPlace = shark->position;
    const glm::vec3 light = Renderer::cubeMap->lightPos;
    const struct {
        const char* what;
        glm::vec3 fishAt, sharkAt;
        std::vector<int> faces; // faces the moved body must show on
    } cases[] = {
        {"a fish across the edge of +X and +Y", light + glm::vec3(1.5f, 1.5f, 0.3f), sharkPlace, {0, 2}},
        {"a fish at the corner of +X, +Y and +Z", light + glm::vec3(1.4f, 1.4f, 1.4f), sharkPlace, {0, 2, 4}},
        {"the shark across the edge of -X and -Z", fishPlace, light + glm::vec3(-3.0f, -0.5f, -3.0f), {1, 5}},
    };
    const std::size_t faceTexels = std::size_t(referenceCube->shadowWidth) * referenceCube->shadowHeight;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fish->position = c.fishAt;
        shark->position = c.sharkAt;
        World::update(0.0f);
        for (CubeMap* cube : {Renderer::cubeMap, referenceCube}) {
            cube->step = 0;
            cube->drawnOnce = false;
            cube->render();
        }
        const std::vector<float> layered = cubeAsRead(*Renderer::cubeMap);
        const std::vector<float> expected = cubeAsRead(*referenceCube);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < layered.size(); ++i)
            wrong += std::abs(layered[i] - expected[i]) > 1e-3f ? 1 : 0;
        EXPECT_EQ(wrong, 0u);
        for (int face : c.faces) {
            const auto begin = expected.begin() + std::ptrdiff_t(std::size_t(face) * faceTexels);
            const auto drawn = std::count_if(begin, begin + std::ptrdiff_t(faceTexels), [](float d) { return d < 0.9f; });
            EXPECT_GT(drawn, 1000) << "face " << face << " shows the body near the light";
        }
    }
    fish->position = fishPlace;
    shark->position = sharkPlace;
    World::update(0.0f);
    referenceCube->facesInVertexStage = true;
}

TEST_F(Frame, TheCameraLeavesOutTheSharkOnlyWhileItIsOutOfView)
{
    // The geometry pass draws the shark in full, unless it is wholly outside the camera's view.
    Camera* camera = freeCameraNearTheSwarm();
    GameObject* shark = World::predators.front();
    const glm::vec3 place = shark->position;
    const auto primitivesWithSharkAt = [&](glm::vec3 at) {
        shark->position = at;
        World::update(0.0f);
        return countedBy(GL_PRIMITIVES_GENERATED, [] { Renderer::gbuffer->render(); });
    };
    const GLuint inFront = primitivesWithSharkAt(camera->position + glm::vec3(0.0f, -4.0f, 12.0f));
    const GLuint behind = primitivesWithSharkAt(camera->position + glm::vec3(0.0f, 0.0f, -18.0f));
    shark->position = place;
    World::update(0.0f);
    camera->setAuto(true);
    EXPECT_EQ(inFront - behind, modelTriangles(shark));
}

TEST_F(Frame, TheFloorEntersThePointShadowOnlyWhenSomethingIsBelowIt)
{
    // The floor is flat, with the light and everything else above it: it can hide nothing
    // from the light, so the cube leaves its triangles out until a fish swims below it. The
    // fish is beyond the light's reach both times, so that the floor makes the difference.
    const auto cubePrimitives = [] {
        return countedBy(GL_PRIMITIVES_GENERATED, [] { Renderer::cubeMap->render(); });
    };
    const GameObject* ground = World::staticObjects.back();
    ASSERT_FLOAT_EQ(World::poolFloor, ground->position.y);
    World::update(0.0f);
    const GLuint before = cubePrimitives();
    GameObject* fish = World::swarm.front();
    const glm::vec3 place = fish->position;
    fish->position = glm::vec3(25.0f, 0.0f, 0.0f);
    World::update(0.0f);
    const GLuint aside = cubePrimitives();
    fish->position = glm::vec3(0.0f, -20.0f, 0.0f);
    World::update(0.0f);
    const GLuint below = cubePrimitives();
    fish->position = place;
    World::update(0.0f);
    EXPECT_GE(below, aside + modelTriangles(ground)) << "the floor is drawn once a fish is below it";
    EXPECT_EQ(before, cubePrimitives()) << "and left out again when it is back";
}

TEST_F(Frame, TheSunsReceiversLeaveOutTheFloorOnlyWhereItsPlaneIsTheirDefault)
{
    // Every reader of the environment target takes "nothing drawn" for the pool floor's plane,
    // so the pass leaves the floor's triangles out; raised off that plane it is drawn.
    const auto environmentPrimitives = [] {
        return countedBy(GL_PRIMITIVES_GENERATED, [] { Renderer::gbuffer->renderEnvironment(); });
    };
    GameObject* ground = World::staticObjects.back();
    ASSERT_FLOAT_EQ(World::poolFloor, ground->position.y);
    World::update(0.0f);
    const GLuint onFloor = environmentPrimitives();
    ground->position.y += 1.0f;
    World::update(0.0f);
    const GLuint raised = environmentPrimitives();
    ground->position.y = World::poolFloor;
    World::update(0.0f);
    EXPECT_GE(raised, onFloor + modelTriangles(ground))
        << "a flat object off the floor's plane is a receiver like any other";
    EXPECT_EQ(onFloor, environmentPrimitives());
}

TEST_F(Frame, TheSunsReceiversLeaveNothingBehindWhereAFishWas)
{
    // The pass clears only around what it draws and drew: a fish that swims away must not
    // leave its old place looking occupied to the shadows and the caustics.
    const auto receiverAt = [](glm::vec3 p) {
        Renderer::gbuffer->renderEnvironment();
        const glm::vec4 ls = World::getLightSpaceMatrix() * glm::vec4(p, 1.0f);
        const glm::ivec2 texel(glm::floor((glm::vec2(ls) * 0.5f + 0.5f) * float(GBuffer::environmentSize)));
        glm::vec4 texelValue(0.0f);
        glGetTextureSubImage(Renderer::gbuffer->gEnvironment, 0, texel.x, texel.y, 0, 1, 1, 1, GL_RGBA, GL_FLOAT,
                             sizeof(texelValue), &texelValue);
        return texelValue;
    };
    GameObject* fish = World::swarm.front();
    const glm::vec3 place = fish->position;
    const glm::vec3 far(12.0f, 0.0f, 12.0f);
    fish->position = far;
    World::update(0.0f);
    const glm::vec4 occupied = receiverAt(far);
    EXPECT_LT(occupied.w, 1.0f) << "the fish is drawn where it swam";
    EXPECT_NEAR(occupied.y, far.y, 1.0f);
    fish->position = place;
    World::update(0.0f);
    EXPECT_EQ(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), receiverAt(far)) << "and its old place is clear again";
}

TEST_F(Frame, TheSunsViewHoldsTheWholeSharkInEveryPoseAndHeading)
{
    // The pass draws only inside the rectangle of what it draws, found from the shark's pose of
    // the moment, with a texel to spare each way: where the rectangle were short, the shark
    // would be cut at its edge, and drawn texels would reach the edge. The fish are moved to a
    // corner, so that the shark alone gives two of its edges.
    GameObject* shark = World::predators.front();
    const GameObject saved = *shark;
    std::vector<glm::vec3> places;
    for (GameObject* fish : World::swarm) {
        places.push_back(fish->position);
        fish->position = glm::vec3(12.0f, 0.0f, 12.0f);
    }
    World::update(0.0f);
    for (const glm::vec3 heading : {glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.3f, -1.0f)}) {
        for (float time = 0.0f; time < 2.4f; time += 0.3f) {
            SCOPED_TRACE(time);
            shark->velocity = heading;
            shark->animationTime = time;
            Renderer::gbuffer->renderEnvironment();
            GLint box[4] = {0, 0, 0, 0}; // the rectangle the draws were held to, last set
            glGetIntegerv(GL_SCISSOR_BOX, box);
            ASSERT_GT(box[2], 2);
            ASSERT_GT(box[3], 2);
            std::vector<glm::vec4> texels(static_cast<std::size_t>(box[2]) * static_cast<std::size_t>(box[3]));
            glGetTextureSubImage(Renderer::gbuffer->gEnvironment, 0, box[0], box[1], 0, box[2], box[3], 1, GL_RGBA,
                                 GL_FLOAT, static_cast<GLsizei>(texels.size() * sizeof(glm::vec4)), texels.data());
            int drawn = 0, onTheEdge = 0;
            for (int y = 0; y < box[3]; ++y)
                for (int x = 0; x < box[2]; ++x)
                    if (texels[static_cast<std::size_t>(y * box[2] + x)] != glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)) {
                        ++drawn;
                        onTheEdge += x == 0 || y == 0 || x == box[2] - 1 || y == box[3] - 1;
                    }
            EXPECT_GT(drawn, 0);
            EXPECT_EQ(onTheEdge, 0) << "something drawn reaches the rectangle's edge: it may be cut there";
        }
    }
    *shark = saved;
    for (std::size_t i = 0; i < places.size(); ++i)
        World::swarm[i]->position = places[i];
    World::update(0.0f);
}

TEST_F(Frame, LightingDrawnByClassLooksAsDrawnInOneProgram)
{
    // Above the water, the sky, the pool's rim, the surface and a fish held in the air all
    // show; below it, the walls, the swarm and, looking up, the surface. A class given to a
    // pixel of another lights the wrong point or leaves out a term, so the pictures differ;
    // every class must show for that to be tried (the classifier leaves each pixel's class in
    // the window's depth buffer: main.frag's SCENE_DEPTH, WALL_DEPTH, OPEN_DEPTH and
    // SURFACE_DEPTH, with ABOVE_OFFSET for a camera above the water). Under the water the
    // classifier that lights the point in front is tried as well: it must leave the same
    // classes, since the surface's program finds its pixels by them, and each frame's own
    // choice must take it where the surface and open sky cannot show.
    std::map<float, const char*> unseen = {
        {0.0f, "scene from below"}, {0.125f, "scene from above"}, {0.25f, "wall from below"},
        {0.375f, "wall from above"}, {0.5f, "open"},       {0.75f, "surface from above"},
        {1.0f, "surface from below"}};
    // Each class is drawn only over the part of the window where its pixels can be: the
    // views also hold classes left out and classes drawn over part of the window, and with
    // waves, which the bounds of the surface must hold.
    enum class Drawn { nowhere, inPart };
    using Way = Renderer::LightingWay;
    struct View {
        const char* name;
        glm::vec3 position;
        float pitch;
        bool fishInTheAir;  // just before the camera
        bool waves;
        std::map<double, Drawn> narrowed;  // by class depth
        Way chosen;
    };
    const View views[] = {
        {"above", {0.0f, 20.0f, -25.0f}, -10.0f, true, false, {{0.375, Drawn::inPart}}, Way::byClass},
        {"below", {0.0f, 4.0f, -12.0f}, -25.0f, false, false, {{0.5, Drawn::nowhere}, {1.0, Drawn::nowhere}},
         Way::frontFirst},
        {"below, looking up", {0.0f, 4.0f, -12.0f}, 35.0f, false, false, {}, Way::byClass},
        {"just under the waves", {0.0f, 13.7f, -8.0f}, 8.0f, false, true, {{0.5, Drawn::inPart}}, Way::byClass},
        // Between the surface's edge and the wall the sky shows through the pool's open top.
        {"under the waves, by a wall, looking up", {0.0f, 13.7f, 14.7f}, 60.0f, false, true, {{0.5, Drawn::inPart}},
         Way::byClass},
        {"high above the waves", {0.0f, 45.0f, -40.0f}, -40.0f, false, true,
         {{0.375, Drawn::inPart}, {0.75, Drawn::inPart}}, Way::byClass}};
    Camera* camera = Window::getCamera();
    camera->setAuto(false);
    GameObject* fish = World::swarm.front();
    const glm::vec3 place = fish->position;
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        camera->position = view.position;
        camera->yaw = 90.0f;
        camera->pitch = view.pitch;
        camera->updateAngle();
        fish->position = view.fishInTheAir ? view.position + glm::vec3(0.0f, -1.5f, 6.0f) : place;
        World::update(0.0f);
        if (view.waves) {
            World::water->flatten();
            for (const glm::vec2 at : {glm::vec2(0.5f, 0.3f), glm::vec2(0.3f, 0.6f), glm::vec2(0.7f, 0.75f)})
                World::water->addDrop(at, 0.08f, 0.05f);
            for (int step = 0; step < 40; ++step)
                World::water->stepOnce();
        }
        const auto renderAs = [](std::optional<Way> way) {
            Renderer::lightingWay = way;
            restartCubeCycle();
            // The classes draw on a window left as it was: a colour no frame has shows a pixel
            // that no class drew.
            glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Renderer::render();
            if (way) {
                EXPECT_EQ(Renderer::lightingWayDrawn, *way);
            }
            return readFrame();
        };
        const auto readClasses = [] {
            std::vector<float> classes(static_cast<std::size_t>(Window::width) * Window::height);
            glReadPixels(0, 0, Window::width, Window::height, GL_DEPTH_COMPONENT, GL_FLOAT, classes.data());
            return classes;
        };
        // The same sums in programs compiled apart: rounding may move a channel by one step.
        const auto largestStep = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
            int largest = 0;
            for (std::size_t i = 0; i < a.size(); ++i)
                largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
            return largest;
        };
        renderAs(std::nullopt);
        EXPECT_EQ(Renderer::lightingWayDrawn, view.chosen) << "the frame's own choice";
        const std::vector<unsigned char> oneProgram = renderAs(Way::oneProgram);
        std::vector<float> frontFirstClasses;
        // The water stands 14.5 units above the pool's centre.
        if (view.position.y < 14.0f) {
            EXPECT_LE(largestStep(renderAs(Way::frontFirst), oneProgram), 1) << "lit the point in front first";
            frontFirstClasses = readClasses();
        }
        const std::vector<unsigned char> byClass = renderAs(Way::byClass);
        EXPECT_LE(largestStep(byClass, oneProgram), 1) << "by class";
        const std::vector<float> classes = readClasses();
        if (!frontFirstClasses.empty()) {
            EXPECT_TRUE(frontFirstClasses == classes) << "the two classifiers disagree";
        }
        for (const auto& [depth, drawn] : view.narrowed) {
            const auto draw = std::find_if(Renderer::lightingClassDraws.begin(), Renderer::lightingClassDraws.end(),
                                           [depth = depth](const Renderer::ClassDraw& d) { return d.depth == depth; });
            ASSERT_NE(draw, Renderer::lightingClassDraws.end()) << "class at depth " << depth;
            const ScreenRect& area = draw->area;
            if (drawn == Drawn::nowhere)
                EXPECT_TRUE(area.empty()) << "class at depth " << depth;
            else
                EXPECT_TRUE(!area.empty() && area.width * area.height < Window::width * Window::height)
                    << "class at depth " << depth << ": " << area.width << " x " << area.height;
        }
        for (float depth : classes)
            for (auto it = unseen.begin(); it != unseen.end(); ++it)
                if (std::abs(depth - it->first) < 1e-3f) {
                    unseen.erase(it);
                    break;
                }
    }
    Renderer::lightingWay.reset();
    for (const auto& [depth, name] : unseen)
        ADD_FAILURE() << "no pixel of the views is of the " << name << " class";
    fish->position = place;
    World::water->flatten();
    World::update(0.0f);
    camera->setAuto(true);
}

TEST_F(Frame, LightShaftsAreGatheredForACameraUnderTheWaterAlone)
{
    // Above the water the lighting reads no shafts, so their pass is left out; under it they
    // must be fresh. A marker no gathered texel holds tells whether the pass ran.
    struct View {
        const char* name;
        glm::vec3 position;
        bool gathered;
    };
    const View views[] = {{"above the water", {0.0f, 20.0f, -25.0f}, false},
                          {"beside the pool, below its rim", {-20.0f, 4.0f, 0.0f}, false},
                          {"under the water", {0.0f, 4.0f, -12.0f}, true}};
    Camera* camera = Window::getCamera();
    camera->setAuto(false);
    const float marker = 7.0f;
    const GLuint texture = Renderer::lightShafts->texture;
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        camera->position = view.position;
        camera->yaw = 90.0f;
        camera->pitch = 0.0f;
        camera->updateAngle();
        World::update(0.0f);
        glClearTexImage(texture, 0, GL_RED, GL_FLOAT, &marker);
        Renderer::render();
        GLint w = 0, h = 0;
        glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &w);
        glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<float> texels(static_cast<std::size_t>(w) * h * 4);
        glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * sizeof(float)),
                          texels.data());
        const std::size_t marked = static_cast<std::size_t>(std::count(texels.begin(), texels.end(), marker));
        // A small image is cut into pieces with room between them (the next test reads it).
        if (view.gathered)
            EXPECT_LT(marked, static_cast<std::size_t>(w) * h);
        else
            EXPECT_EQ(marked, static_cast<std::size_t>(w) * h);
    }
    camera->setAuto(true);
}

TEST_F(Frame, LightShaftsCutIntoPiecesLookAsGatheredWhole)
{
    // The test window's quarter is a few of the rasteriser's tiles, so its shafts are cut into
    // pieces with borders; the lighting must read the same filtered values through the pieces
    // as from the image left whole. Each frame starts from a target of a marker no gathered
    // texel holds, so a piece or border left undrawn shows too.
    ASSERT_LT(Renderer::lightShafts->layout.x, Renderer::lightShafts->layout.z) << "the image is not cut";
    Camera* camera = Window::getCamera();
    camera->setAuto(false);
    camera->position = glm::vec3(0.0f, 4.0f, -12.0f);
    camera->yaw = 90.0f;
    camera->pitch = 5.0f;
    camera->updateAngle();
    World::update(0.0f);
    const float marker = 7.0f;
    auto frame = [&] {
        glClearTexImage(Renderer::lightShafts->texture, 0, GL_RED, GL_FLOAT, &marker);
        restartCubeCycle();
        Renderer::render();
        return readFrame();
    };
    const std::vector<unsigned char> cut = frame();
    const std::vector<float> gathered = [] {
        GLint w = 0, h = 0;
        glGetTextureLevelParameteriv(Renderer::lightShafts->texture, 0, GL_TEXTURE_WIDTH, &w);
        glGetTextureLevelParameteriv(Renderer::lightShafts->texture, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<float> texels(static_cast<std::size_t>(w) * h * 4);
        glGetTextureImage(Renderer::lightShafts->texture, 0, GL_RGBA, GL_FLOAT,
                          static_cast<GLsizei>(texels.size() * sizeof(float)), texels.data());
        return texels;
    }();
    EXPECT_TRUE(std::any_of(gathered.begin(), gathered.end(), [&](float v) { return v > 0.0f && v != marker; }))
        << "no shaft is gathered in this view";
    LightShafts::cutSmallImages = false;
    Renderer::lightShafts->resize();
    const std::vector<unsigned char> whole = frame();
    LightShafts::cutSmallImages = true;
    Renderer::lightShafts->resize();
    // The same texels filtered at the same places: rounding may move a channel by one step.
    int largest = 0;
    for (std::size_t i = 0; i < cut.size(); ++i)
        largest = std::max(largest, std::abs(int(cut[i]) - int(whole[i])));
    EXPECT_LE(largest, 1);
    camera->setAuto(true);
}
