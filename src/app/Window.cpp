#include "app/Window.h"
#include "app/ReportedFailure.h"

#include "app/Panel.h"
#include "camera/Camera.h"
#include "gpu/Shader.h"
#include "render/Renderer.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

#include <iostream>
#include <stdexcept>

int Window::width = 800;
int Window::height = 600;
double Window::lastX = 400.0;
double Window::lastY = 300.0;
bool Window::_fullscreen = false;
int Window::windowedPosX = 0;
int Window::windowedPosY = 0;
bool Window::wireframe = false;
GLFWwindow* Window::window = nullptr;

namespace {

constexpr float maxKeyStep = 0.033333335f; // keyboard moves never jump more than 1/30 s

struct KeyMove {
    int key;
    void (Camera::*move)(float);
};
const KeyMove keyMoves[] = {
    {GLFW_KEY_W, &Camera::moveForward}, {GLFW_KEY_S, &Camera::moveBackward},
    {GLFW_KEY_A, &Camera::moveLeft},    {GLFW_KEY_D, &Camera::moveRight},
    {GLFW_KEY_SPACE, &Camera::moveUp},  {GLFW_KEY_LEFT_SHIFT, &Camera::moveDown},
};

struct KeyLook {
    int key;
    float yawRate;
    float pitchRate;
};
const KeyLook keyLooks[] = {
    {GLFW_KEY_UP, 0, 360},
    {GLFW_KEY_DOWN, 0, -360},
    {GLFW_KEY_LEFT, -720, 0},
    {GLFW_KEY_RIGHT, 720, 0},
};

bool mouseEnabled = false;
Camera* camera = nullptr;
// A minimised window reports a 0 x 0 framebuffer; the projection keeps the last real shape.
float aspect = 800.0f / 600.0f;
// F1 toggles on the press, not on every frame it is held.
bool f1WasDown = false;

void mouseButtonCallback(GLFWwindow* window, int, int, int)
{
    if (glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS && !Panel::holdsMouse()) {
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        if (glfwRawMouseMotionSupported())
            glfwSetInputMode(window, GLFW_RAW_MOUSE_MOTION, GLFW_TRUE);
        // Read at the press so that the first movement afterwards does not jump the view.
        glfwGetCursorPos(window, &Window::lastX, &Window::lastY);
        mouseEnabled = true;
    } else {
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        mouseEnabled = false;
    }
}

void mouseMoveCallback(GLFWwindow*, double x, double y)
{
    const double previousX = Window::lastX;
    const double previousY = Window::lastY;
    Window::lastX = x;
    Window::lastY = y;
    // Screen y grows downwards; moving the mouse up looks up.
    if (mouseEnabled)
        camera->processMouseMovement(static_cast<float>(x - previousX), static_cast<float>(previousY - y));
}

// While Left Ctrl is held, every key event prints the pose in the order the path file wants it.
void keyCallback(GLFWwindow* window, int key, int, int action, int)
{
    Panel::keyEvent(key, action);
    if (glfwGetKey(window, GLFW_KEY_LEFT_CONTROL) != GLFW_PRESS)
        return;
    const glm::vec3 position = camera->getPosition();
    std::cout << position.x << " " << position.y << " " << position.z << std::endl;
    std::cout << camera->yaw << " " << camera->pitch << std::endl;
}

void framebufferSizeCallback(GLFWwindow*, int w, int h)
{
    Window::width = w;
    Window::height = h;
    if (w > 0 && h > 0)
        aspect = static_cast<float>(w) / static_cast<float>(h);
    glViewport(0, 0, w, h);
    // Only a flag: the targets are rebuilt on the main thread at the start of the next frame.
    Renderer::resize();
}

} // namespace

void Window::init()
{
    if (camera)
        throw std::logic_error("Window::init called twice");
    camera = new Camera(-2, 0, 0);

    if (!glfwInit()) {
        std::cerr << "Error occured when initializing glfw" << std::endl;
        throw ReportedFailure("Error occured when initializing glfw");
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    window = glfwCreateWindow(800, 600, "Corvanel", nullptr, nullptr);
    if (!window) {
        std::cout << "Failed to create GLFW window" << std::endl;
        glfwTerminate();
        throw ReportedFailure("Failed to create GLFW window");
    }

    glfwMakeContextCurrent(window);
    glfwSetMouseButtonCallback(window, mouseButtonCallback);
    glfwSetKeyCallback(window, keyCallback);
    glfwSetCursorPosCallback(window, mouseMoveCallback);
    glViewport(0, 0, width, height);
    glfwSetFramebufferSizeCallback(window, framebufferSizeCallback);
}

void Window::processInput()
{
    static bool firstCall = true;
    static float lastFrame = 0;
    glfwPollEvents();
    const float now = static_cast<float>(glfwGetTime());
    if (firstCall) {
        lastFrame = static_cast<float>(glfwGetTime());
        firstCall = false;
    }
    const float elapsed = now - lastFrame;
    lastFrame = now;
    applyKeys(elapsed, [](int key) { return glfwGetKey(window, key) == GLFW_PRESS && !Panel::holdsKey(key); });
}

void Window::applyKeys(float elapsed, const std::function<bool(int)>& isDown)
{
    const float dt = elapsed > maxKeyStep ? maxKeyStep : elapsed;
    if (camera) {
        camera->setAuto(!isDown(GLFW_KEY_LEFT_CONTROL));
        for (const KeyMove& row : keyMoves)
            if (isDown(row.key))
                (camera->*row.move)(dt);
        // Arrow keys turn at fixed rates in degrees per second, before the look sensitivity.
        for (const KeyLook& row : keyLooks)
            if (isDown(row.key))
                camera->processMouseMovement(row.yawRate * dt, row.pitchRate * dt);
    }
    if (isDown(GLFW_KEY_ESCAPE))
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    const bool f1Down = isDown(GLFW_KEY_F1);
    // Only the geometry passes take the mode (geometryLines): a full-screen pass drawn as lines
    // would leave the frame black but for the quad's diagonal.
    if (f1Down && !f1WasDown)
        wireframe = !wireframe;
    f1WasDown = f1Down;
}

glm::mat4 Window::getProjection()
{
    return glm::perspective(glm::radians(45.0f), aspect, 0.1f, 100.0f);
}

void Window::setMatrices(Shader* shader)
{
    shader->setMat4("projection", getProjection());
    shader->setMat4("view", camera->getViewMatrix());
    glm::vec3 position = camera->getPosition();
    shader->setVec3("viewPos", position);
}

void Window::setScreenSize(Shader* shader)
{
    glm::vec2 size(getWidth(), getHeight());
    shader->setVec2("screenSize", size);
}

void Window::setFullscreen(bool on)
{
    if (on == _fullscreen)
        return;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    _fullscreen = on;
    if (on) {
        glfwGetWindowPos(window, &windowedPosX, &windowedPosY);
        glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        // Always back to the start-up size: that is the window the user first saw.
        glfwSetWindowMonitor(window, nullptr, windowedPosX, windowedPosY, 800, 600, mode->refreshRate);
    }
}

void Window::geometryLines(bool geometryPass)
{
    glPolygonMode(GL_FRONT_AND_BACK, geometryPass && wireframe ? GL_LINE : GL_FILL);
}

void Window::swapBuffers()
{
    glfwSwapBuffers(window);
}

bool Window::shouldClose()
{
    return glfwWindowShouldClose(window);
}

float Window::getWidth()
{
    return static_cast<float>(width);
}

float Window::getHeight()
{
    return static_cast<float>(height);
}

Camera* Window::getCamera()
{
    return camera;
}
