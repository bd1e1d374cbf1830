#include "WaterFixture.h"

#include "app/FileWatcher.h"
#include "app/Window.h"
#include "camera/Camera.h"
#include "gpu/MyTextureLoader.h"
#include "gpu/Shader.h"
#include "model/DirLight.h"
#include "support/GlContext.h"
#include "support/SceneWindow.h"
#include "support/TempDir.h"
#include "water/Water.h"
#include "water/WaterTexture.h"
#include "world/World.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The real window (it can be made once per process) over a copy of the repository's assets,
// so the drawing runs with the scene's own programs; the reload tests edit that copy.
class WaterRender : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SceneWindow::open();
        World::light = new DirLight(glm::vec3(0.01f, -1.0f, 0.0f), glm::vec3(0.2f), glm::vec3(0.5f), glm::vec3(1.0f));
        testing::internal::CaptureStdout();
        MyTextureLoader::init();
        water = new Water(256, 256);
        surface = new Shader("assets/shaders/water/gbuffer-water.vert", "assets/shaders/water/gbuffer-water.frag");
        testing::internal::GetCapturedStdout();
        // Receivers seen from the light: none, so every caustic ray lands on the pool floor.
        const float noReceiver[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glCreateTextures(GL_TEXTURE_2D, 1, &environment);
        glTextureStorage2D(environment, 1, GL_RGBA32F, 1, 1);
        glTextureSubImage2D(environment, 0, 0, 0, 1, 1, GL_RGBA, GL_FLOAT, noReceiver);
        FileWatcher::start();
    }

    static void TearDownTestSuite()
    {
        FileWatcher::stop();
        delete surface;
        delete water;
        MyTextureLoader::free();
        delete World::light;
        World::light = nullptr;
        SceneWindow::close();
    }

    static inline Water* water = nullptr;
    static inline Shader* surface = nullptr;
    static inline unsigned int environment = 0;
};

// Primitives the draws inside `draw` sent down the pipeline.
GLuint primitivesDrawnBy(const std::function<void()>& draw)
{
    return countedBy(GL_PRIMITIVES_GENERATED, draw);
}

GLint integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

bool waitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        glfwPollEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Moves the modification time ahead of any it had, as a save would, and waits for the watcher
// to see it.
void save(const std::string& path, Water* water)
{
    static int saves = 0;
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(10 * ++saves));
    ASSERT_TRUE(waitFor([water] { return water->reloadEnvironment.load(); })) << path << " not seen";
}

// Holds the free camera at `eye` with the given angles (degrees).
void holdCamera(glm::vec3 eye, float yaw, float pitch)
{
    Camera* camera = Window::getCamera();
    camera->setAuto(false);
    camera->position = eye;
    camera->yaw = yaw;
    camera->pitch = pitch;
    camera->updateAngle();
}

// High above the centre, looking down: the whole surface is in view.
void seeTheWholePool()
{
    holdCamera({0, 60, 0}, 0, -89);
}

} // namespace

TEST_F(WaterRender, SurfaceMeshAndPoolBoxBuffers)
{
    EXPECT_EQ(390150, water->indexCount);
    GLint size = 0;
    glGetNamedBufferParameteriv(water->EBO, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(6 * 256 * 256 * static_cast<GLint>(sizeof(GLuint)), size);
    GLint recorded = 0;
    glGetVertexArrayiv(water->VAO, GL_ELEMENT_ARRAY_BUFFER_BINDING, &recorded);
    EXPECT_EQ(static_cast<GLint>(water->EBO), recorded);

    std::vector<GLuint> indices(6 * 256 * 256);
    glGetNamedBufferSubData(water->EBO, 0, size, indices.data());
    EXPECT_EQ((std::vector<GLuint>{0, 256, 1, 1, 256, 257}), std::vector<GLuint>(indices.begin(), indices.begin() + 6));
    const GLuint k = 254 * 256 + 254; // the last cell
    EXPECT_EQ((std::vector<GLuint>{k, k + 256, k + 1, k + 1, k + 256, k + 257}),
              std::vector<GLuint>(indices.begin() + 390150 - 6, indices.begin() + 390150));
    for (size_t i = 390150; i < indices.size(); ++i)
        ASSERT_EQ(0u, indices[i]) << "index " << i << " past the drawn ones";

    glGetNamedBufferParameteriv(water->envVBO, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(30 * 6 * static_cast<GLint>(sizeof(float)), size);
}

TEST_F(WaterRender, RenderDrawsTheSurfaceThenThePoolIntoTheCallersTarget)
{
    glViewport(0, 0, Window::width, Window::height);
    // Every tile of the surface, the far ones coarser, then the pool box's 10 triangles.
    seeTheWholePool();
    const GLuint whole = primitivesDrawnBy([] { water->render(surface); });
    const WaterTiles& tiles = water->surfaceTiles;
    EXPECT_TRUE(std::all_of(tiles.levels.begin(), tiles.levels.end(), [](int level) { return level >= 0; }));
    const GLuint chosen = static_cast<GLuint>(std::accumulate(tiles.counts.begin(), tiles.counts.end(), std::size_t(0)) +
                                              tiles.coarseIndices.size()) / 3;
    EXPECT_EQ(chosen + 10u, whole);
    EXPECT_LT(whole, 130050u + 10u);
    // Looking up from there, no tile of the surface can show; the box is always drawn.
    holdCamera({0, 60, 0}, 0, 89);
    EXPECT_EQ(10u, primitivesDrawnBy([] { water->render(surface); }));
    // Under the surface looking up at a corner: some tiles, not all.
    holdCamera({5, 8, 5}, 45, 30);
    const GLuint corner = primitivesDrawnBy([] { water->render(surface); });
    EXPECT_GT(corner, 10u);
    EXPECT_LT(corner, 130050u);
    EXPECT_EQ(0, integer(GL_FRAMEBUFFER_BINDING));
    EXPECT_EQ(GL_TEXTURE0, integer(GL_ACTIVE_TEXTURE));
    EXPECT_EQ(static_cast<GLint>(water->current->textureID), integer(GL_TEXTURE_BINDING_2D));
    EXPECT_EQ(static_cast<GLint>(MyTextureLoader::getCubemap(World::getTime())), integer(GL_TEXTURE_BINDING_CUBE_MAP));
    EXPECT_NE(0, integer(GL_TEXTURE_BINDING_CUBE_MAP)) << "the pool has no sky to show";
}

TEST_F(WaterRender, CausticsRenderAt1024AndGiveTheWindowBack)
{
    GLint format = 0, width = 0, height = 0;
    glGetTextureLevelParameteriv(water->causticsTexture, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTextureLevelParameteriv(water->causticsTexture, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(water->causticsTexture, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(GL_RGBA16F, format);
    EXPECT_EQ(1024, width);
    EXPECT_EQ(1024, height);

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1280, 720}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        glfwSetWindowSize(Window::window, w, h);
        ASSERT_TRUE(waitFor([w, h] { return Window::width == w && Window::height == h; }));

        water->renderCaustics(environment);
        EXPECT_EQ(0, integer(GL_FRAMEBUFFER_BINDING));
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ((std::vector<GLint>{0, 0, w, h}), std::vector<GLint>(viewport, viewport + 4));

        // Flat water lights the square below it, about 82 % of the light's view across; drawn
        // with a window-sized viewport the square would be cut off or squeezed.
        std::vector<float> texels(4 * 1024 * 1024);
        glGetTextureImage(water->causticsTexture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 4),
                          texels.data());
        auto lit = [&texels](int x, int y) { return texels[4 * (static_cast<size_t>(y) * 1024 + x) + 1]; };
        for (const auto& [x, y] : {std::pair{512, 512}, {130, 512}, {900, 512}, {512, 130}, {512, 900}})
            EXPECT_EQ(1.0f, lit(x, y)) << "texel " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{20, 20}, {1010, 20}, {20, 1010}, {1010, 1010}})
            EXPECT_EQ(0.0f, lit(x, y)) << "texel " << x << ", " << y;
    }
}

// Through flat water every cell lands as it left, so its light neither focuses nor spreads: the
// lit texels make one solid square at intensity 1. A cell, a block of cells or a triangle edge
// that the splat drops shows as a dark hole in some row.
TEST_F(WaterRender, FlatWaterLightsItsSquareWithoutHolesAtIntensityOne)
{
    water->renderCaustics(environment);
    std::vector<float> texels(4 * 1024 * 1024);
    glGetTextureImage(water->causticsTexture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 4),
                      texels.data());
    int litRows = 0, holes = 0, uneven = 0;
    for (int y = 0; y < 1024; ++y) {
        const float* row = texels.data() + 4 * static_cast<size_t>(y) * 1024;
        int first = -1, last = -1;
        for (int x = 0; x < 1024; ++x)
            if (row[4 * x + 1] > 0.5f) {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first < 0)
            continue;
        ++litRows;
        for (int x = first; x <= last; ++x) {
            holes += row[4 * x + 1] > 0.5f ? 0 : 1;
            uneven += row[4 * x + 1] > 0.5f && std::abs(row[4 * x] - 1.0f) > 0.01f ? 1 : 0;
        }
    }
    EXPECT_GT(litRows, 800) << "the square is about 82 % of the target across";
    EXPECT_EQ(0, holes) << "texels left dark between lit ones";
    EXPECT_EQ(0, uneven) << "lit texels away from intensity 1";
}

TEST_F(WaterRender, SavingTheEnvironmentSourceRebuildsTheThreeProgramsOnce)
{
    save("assets/shaders/sky/environment.frag", water);
    testing::internal::CaptureStdout();
    water->render(surface);
    EXPECT_EQ("reload water shader\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(water->reloadEnvironment);

    testing::internal::CaptureStdout();
    water->render(surface);
    water->renderCaustics(environment);
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "rebuilt again without a save";
}

TEST_F(WaterRender, RebuildOrderIsSurfaceEnvironmentCaustics)
{
    // Each fragment source broken with its own mark: the compiler logs show the order, and the
    // programs that were drawing keep drawing.
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"assets/shaders/water/gbuffer-water.frag", "surface_mark"},
        {"assets/shaders/sky/environment.frag", "environment_mark"},
        {"assets/shaders/water/caustics.frag", "caustics_mark"},
    };
    const unsigned int before[3] = {surface->ID, water->environmentShader->ID, water->causticsShader->ID};
    for (const auto& [path, mark] : sources) {
        fs::copy_file(path, path + ".good");
        std::ofstream(path, std::ios::trunc) << "#version 450 core\nout vec4 color;\nvoid main() { color = vec4(" << mark
                                             << "); }\n";
    }
    std::string output;
    {
        GlContext::ExpectErrors compilerMessages;
        save("assets/shaders/sky/environment.frag", water);
        testing::internal::CaptureStdout();
        water->render(surface);
        output = testing::internal::GetCapturedStdout();
    }
    size_t previous = 0;
    for (const auto& [path, mark] : sources) {
        const size_t at = output.find(mark);
        ASSERT_NE(std::string::npos, at) << mark << " not reported:\n" << output;
        EXPECT_GT(at, previous) << mark << " out of order:\n" << output;
        previous = at;
    }
    const std::string line = "reload water shader\n";
    EXPECT_EQ(output.size() - line.size(), output.find(line)) << "not once, at the end:\n" << output;
    EXPECT_EQ(before[0], surface->ID);
    EXPECT_EQ(before[1], water->environmentShader->ID);
    EXPECT_EQ(before[2], water->causticsShader->ID);

    for (const auto& [path, mark] : sources)
        fs::rename(path + ".good", path);
    save("assets/shaders/sky/environment.frag", water);
    testing::internal::CaptureStdout();
    seeTheWholePool();
    EXPECT_GT(primitivesDrawnBy([] { water->render(surface); }), 10u) << "the surface is drawn again";
    EXPECT_EQ(line, testing::internal::GetCapturedStdout());
}

TEST_F(WaterRender, ACausticsSourceThatWritesNoLightTakesTheCausticsAway)
{
    auto litTexels = [] {
        // As in a frame: the sky pass before leaves blending on, and the constant source writes
        // alpha 0, which blended would keep the last frame's light.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        water->renderCaustics(environment);
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "the caller's blending is given back";
        glDisable(GL_BLEND);
        std::vector<float> texels(4 * 1024 * 1024);
        glGetTextureImage(water->causticsTexture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 4),
                          texels.data());
        int lit = 0;
        for (size_t k = 1; k < texels.size(); k += 4)
            lit += texels[k] > 0.5f ? 1 : 0;
        return lit;
    };
    ASSERT_GT(litTexels(), 100000);
    const std::string path = "assets/shaders/water/caustics.frag";
    fs::copy_file(path, path + ".good");
    std::ofstream(path, std::ios::trunc) << "#version 450 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(0.0); }\n";
    // A save raises both flags: the caustics sources are also registered for the compute programs.
    water->reloadCaustics = true;
    water->reloadCompute = true;
    testing::internal::CaptureStdout();
    water->update(0.0f);
    water->render(surface);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, litTexels());
    fs::rename(path + ".good", path);
    water->reloadCaustics = true;
    testing::internal::CaptureStdout();
    water->render(surface);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(litTexels(), 100000);
}
