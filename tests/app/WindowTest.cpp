/*
 * Drives a window class, whose state is static, through a real OpenGL context: matrix upload,
 * resizing, full screen, keys and cursor. The suite set-up creates the window and loads GLEW once,
 * before the first test, and the tests then share that window and its camera, so several put back
 * what they changed. Key tests hand applyKeys a predicate in place of the keyboard. Callback tests
 * fetch the installed GLFW callback by replacing it, reinstall it and call it directly.
 */
#include "app/Window.h"
#include "camera/Camera.h"
#include "gpu/Shader.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace {

// A program that keeps all three uniforms alive, so they can be read back.
const char* const probeVertex = R"(#version 450 core
uniform mat4 projection;
uniform mat4 view;
uniform vec3 viewPos;
void main() { gl_Position = projection * view * vec4(viewPos, 1.0); }
)";
const char* const probeFragment = R"(#version 450 core
out vec4 color;
void main() { color = vec4(1.0); }
)";

// Window::init may run once per process: every test here shares one window and one camera,
// made in a temporary folder that holds the camera path they need.
class WindowTest : public testing::Test {
protected:
    // The order matters. The files are written and the working directory changed before
    // Window::init, because the camera path and the probe shaders are found by relative name. GLEW
    // comes after init, since glewInit needs a current context.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<TempDir>();
        folder->write("assets/camera.txt", "1\n1 1\n0 0 0\n0 0\n");
        folder->write("probe.vert", probeVertex);
        folder->write("probe.frag", probeFragment);
        cwd = std::make_unique<ScopedWorkingDir>(folder->path());
        Window::init();
        // Makes GLEW load entry points without relying on the old extension string, which a core
        // profile no longer offers.
        glewExperimental = GL_TRUE;
        ASSERT_EQ(glewInit(), GLEW_OK);
        // GLEW probes with a call the core profile refuses; drop that error first.
        while (glGetError() != GL_NO_ERROR) {
        }
        GlContext::installDebugCallback();
    }
    static void TearDownTestSuite()
    {
        // Released in the reverse of the order they were made: the guard was built from the
        // folder's path, so it goes before the folder.
        cwd.reset();
        folder.reset();
    }

    // Polls events until the framebuffer-size callback has reported the wanted size.
    static bool waitForSize(int width, int height)
    {
        // A window system applies a size change some time after the request, so one poll may not
        // be enough. After three seconds the wait gives up and returns false, and the caller's
        // assertion fails instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            glfwPollEvents();
            if (Window::width == width && Window::height == height)
                return true;
        }
        return false;
    }

    static glm::mat4 readMat4(GLuint program, const char* name)
    {
        // If the program has no active uniform of this name, the location is -1, the query only
        // raises a GL error, and the zero matrix comes back.
        glm::mat4 value(0);
        glGetUniformfv(program, glGetUniformLocation(program, name), glm::value_ptr(value));
        return value;
    }

    // Static because GoogleTest builds a new fixture object for each test, while the folder and
    // the working directory must last for the whole suite.
    static std::unique_ptr<TempDir> folder;
    static std::unique_ptr<ScopedWorkingDir> cwd;
};

std::unique_ptr<TempDir> WindowTest::folder;
std::unique_ptr<ScopedWorkingDir> WindowTest::cwd;

std::function<bool(int)> holding(std::set<int> keys)
{
    // The set is captured by copy, so the returned function stays valid after the argument is
    // gone.
    return [keys](int key) { return keys.count(key) > 0; };
}

TEST_F(WindowTest, InitTwiceThrows)
{
    // The suite set-up has already made the first call, so this one is the second.
    EXPECT_THROW(Window::init(), std::exception);
}

TEST_F(WindowTest, SetMatricesUploadsProjectionViewAndEyePosition)
{
    Shader shader("probe.vert", "probe.frag");
    shader.use();
    Window::setMatrices(&shader);

    const glm::mat4 projection = readMat4(shader.ID, "projection");
    const float aspect = Window::getWidth() / Window::getHeight();
    // glm indexes the column first, then the row. 2.4142134 is 1 / tan(22.5 degrees), a vertical
    // field of view of 45 degrees. At 800 by 600 the aspect is 4/3, so the horizontal entry is
    // about 1.8107.
    EXPECT_FLOAT_EQ(projection[1][1], 2.4142134f);
    EXPECT_FLOAT_EQ(projection[0][0], 2.4142134f / aspect);
    // Near plane 0.1 and far plane 100 give -100.1 / 99.9, about -1.002, here and -20 / 99.9,
    // about -0.2002, in the next entry. The -1 in [2][3] copies the negated depth into w for the
    // perspective divide.
    EXPECT_FLOAT_EQ(projection[2][2], -(100.0f + 0.1f) / (100.0f - 0.1f));
    EXPECT_FLOAT_EQ(projection[3][2], -2 * 100.0f * 0.1f / (100.0f - 0.1f));
    EXPECT_FLOAT_EQ(projection[2][3], -1);
    EXPECT_FLOAT_EQ(projection[3][3], 0);

    EXPECT_EQ(readMat4(shader.ID, "view"), Window::getCamera()->getViewMatrix());
    glm::vec3 eye(0);
    glGetUniformfv(shader.ID, glGetUniformLocation(shader.ID, "viewPos"), glm::value_ptr(eye));
    EXPECT_EQ(eye, Window::getCamera()->getPosition());
}

TEST_F(WindowTest, MinimisedWindowKeepsTheLastProjection)
{
    Shader shader("probe.vert", "probe.frag");
    shader.use();
    Window::setMatrices(&shader);
    const glm::mat4 before = readMat4(shader.ID, "projection");

    // GLFW hands back the installed callback when it is replaced: call it as a minimise would.
    GLFWframebuffersizefun resize = glfwSetFramebufferSizeCallback(Window::window, nullptr);
    glfwSetFramebufferSizeCallback(Window::window, resize);
    ASSERT_NE(resize, nullptr);
    // A size of 0 by 0 has no usable aspect ratio. The projection uploaded afterwards must equal
    // the earlier one, not hold values from a division by zero.
    resize(Window::window, 0, 0);
    EXPECT_EQ(Window::width, 0);
    EXPECT_EQ(Window::height, 0);
    Window::setMatrices(&shader);
    EXPECT_EQ(readMat4(shader.ID, "projection"), before);

    // Reports the real size again, as the next tests share this window and its recorded width and
    // height.
    int width = 0, height = 0;
    glfwGetFramebufferSize(Window::window, &width, &height);
    resize(Window::window, width, height);
}

TEST_F(WindowTest, FullscreenTakesTheScreenAndReturnsTo800x600WhereItWas)
{
    glfwSetWindowPos(Window::window, 60, 40);
    glfwPollEvents();
    int x = 0, y = 0;
    // The window manager may not place the window exactly at 60, 40, so the position it really
    // took is read back and compared later.
    glfwGetWindowPos(Window::window, &x, &y);
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());

    Window::setFullscreen(true);
    EXPECT_TRUE(Window::_fullscreen);
    ASSERT_TRUE(waitForSize(mode->width, mode->height)) << Window::width << " x " << Window::height;
    // GL_VIEWPORT yields x, y, width and height, so entries 2 and 3 hold the size. They show that
    // the resize reached OpenGL and not just the recorded fields.
    int viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], mode->width);
    EXPECT_EQ(viewport[3], mode->height);
    EXPECT_EQ(glfwGetWindowMonitor(Window::window), glfwGetPrimaryMonitor());

    Window::setFullscreen(false);
    EXPECT_FALSE(Window::_fullscreen);
    ASSERT_TRUE(waitForSize(800, 600)) << Window::width << " x " << Window::height;
    // GLFW reports a null monitor for a window that is not full screen.
    EXPECT_EQ(glfwGetWindowMonitor(Window::window), nullptr);
    int backX = 0, backY = 0;
    glfwGetWindowPos(Window::window, &backX, &backY);
    EXPECT_EQ(backX, x);
    EXPECT_EQ(backY, y);
}

static GLint polygonMode()
{
    // Room for two values, as OpenGL may write a front and a back mode; the first is enough here.
    GLint mode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    return mode[0];
}

TEST_F(WindowTest, F1TogglesWireframeOncePerPress)
{
    const bool start = Window::wireframe;
    // F1 state frame by frame, and whether wireframe differs from the start after that frame.
    const struct {
        bool f1Down;
        bool flipped;
    } frames[] = {{true, true}, {true, true}, {true, true}, {false, true}, {true, false}, {false, false}, {false, false}};
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Window::applyKeys(0.01f, holding(frames[i].f1Down ? std::set<int>{GLFW_KEY_F1} : std::set<int>{}));
        // The inequality of two bools works for either start value. Frames 0 to 2 are one long
        // press and flip once, the release in frame 3 changes nothing, and the press in frame 4
        // flips back, so the shared state ends as it began.
        EXPECT_EQ(Window::wireframe, start != frames[i].flipped);
        // The key leaves the context filled for the full-screen passes; only a geometry pass
        // between geometryLines(true) and geometryLines(false) draws lines.
        EXPECT_EQ(polygonMode(), GL_FILL);
        Window::geometryLines(true);
        EXPECT_EQ(polygonMode(), Window::wireframe ? GL_LINE : GL_FILL);
        Window::geometryLines(false);
        EXPECT_EQ(polygonMode(), GL_FILL);
    }
}

TEST_F(WindowTest, HeldKeysSteerTheFreeCameraWithAClampedStep)
{
    Camera* camera = Window::getCamera();
    const float speed = camera->speed;
    const float sensitivity = camera->sensitivity;
    // Elapsed time is capped at 1/30 s. Yaw turns at 720 times the sensitivity per second: 0.01 s
    // gives 7.2, while 1 s is cut to 1/30 s and gives 24. Pitch turns at half that rate.
    const struct {
        int key;
        float elapsed;
        glm::vec3 moved;
        float yawTurned;
        float pitchTurned;
    } rows[] = {
        {GLFW_KEY_W, 0.01f, {0.01f * speed, 0, 0}, 0, 0},
        {GLFW_KEY_W, 1.0f, {speed / 30, 0, 0}, 0, 0}, // a slow frame moves one thirtieth only
        {GLFW_KEY_S, 0.01f, {-0.01f * speed, 0, 0}, 0, 0},
        {GLFW_KEY_D, 0.01f, {0, 0, 0.01f * speed}, 0, 0},
        {GLFW_KEY_A, 0.01f, {0, 0, -0.01f * speed}, 0, 0},
        {GLFW_KEY_SPACE, 0.01f, {0, 0.01f * speed, 0}, 0, 0},
        {GLFW_KEY_LEFT_SHIFT, 0.01f, {0, -0.01f * speed, 0}, 0, 0},
        {GLFW_KEY_UP, 0.01f, {}, 0, 3.6f * sensitivity},
        {GLFW_KEY_DOWN, 0.01f, {}, 0, -3.6f * sensitivity},
        {GLFW_KEY_RIGHT, 0.01f, {}, 7.2f * sensitivity, 0},
        {GLFW_KEY_LEFT, 0.01f, {}, -7.2f * sensitivity, 0},
        {GLFW_KEY_RIGHT, 1.0f, {}, 24.0f * sensitivity, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("key " + std::to_string(row.key) + ", elapsed " + std::to_string(row.elapsed));
        // With both angles at zero the table expects forward along +x and right along +z. The
        // position is not reset between rows, so each row measures its move from where the last
        // one ended.
        camera->yaw = 0;
        camera->pitch = 0;
        camera->updateAngle();
        const glm::vec3 before = camera->position;
        Window::applyKeys(row.elapsed, holding({row.key}));
        const glm::vec3 moved = camera->position - before;
        EXPECT_NEAR(moved.x, row.moved.x, 1e-5f);
        EXPECT_NEAR(moved.y, row.moved.y, 1e-5f);
        EXPECT_NEAR(moved.z, row.moved.z, 1e-5f);
        EXPECT_NEAR(camera->yaw, row.yawTurned, 1e-4f);
        EXPECT_NEAR(camera->pitch, row.pitchTurned, 1e-4f);
    }
}

TEST_F(WindowTest, LeftControlHandsTheViewToTheFreeCameraWhileHeld)
{
    Camera* camera = Window::getCamera();
    Window::applyKeys(0.01f, holding({GLFW_KEY_LEFT_CONTROL}));
    EXPECT_FALSE(camera->autoMode);
    // This call without the key gives the view back: unlike F1, left control acts for as long as
    // it is down and does not toggle.
    Window::applyKeys(0.01f, holding({}));
    EXPECT_TRUE(camera->autoMode);
}

TEST_F(WindowTest, EscapeAsksTheLoopToEnd)
{
    EXPECT_FALSE(Window::shouldClose());
    Window::applyKeys(0.01f, holding({GLFW_KEY_ESCAPE}));
    EXPECT_TRUE(Window::shouldClose());
    // The window is shared, so the close request is withdrawn; a repeated run of this test would
    // otherwise fail at its first line.
    glfwSetWindowShouldClose(Window::window, GLFW_FALSE);
}

TEST_F(WindowTest, CursorMovesWithoutTheLeftButtonOnlyTrackTheCursor)
{
    GLFWmousebuttonfun button = glfwSetMouseButtonCallback(Window::window, nullptr);
    glfwSetMouseButtonCallback(Window::window, button);
    GLFWcursorposfun move = glfwSetCursorPosCallback(Window::window, nullptr);
    glfwSetCursorPosCallback(Window::window, move);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(move, nullptr);

    Camera* camera = Window::getCamera();
    camera->yaw = 0;
    camera->pitch = 0;
    camera->updateAngle();
    // The left button is up, so any button event leaves mouse look off.
    button(Window::window, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    EXPECT_EQ(glfwGetInputMode(Window::window, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
    move(Window::window, 123, 45);
    // 77 to the right and 35 up from the first move, so an active mouse look would have an offset
    // to turn the camera by.
    move(Window::window, 200, 10);
    EXPECT_EQ(Window::lastX, 200);
    EXPECT_EQ(Window::lastY, 10);
    EXPECT_EQ(camera->yaw, 0);
    EXPECT_EQ(camera->pitch, 0);
}

} // namespace
