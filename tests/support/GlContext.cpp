/*
 * Gives the test process one hidden OpenGL window and turns driver error messages into test
 * failures. The debug callback appends to a shared list, which takeMessages() empties, and reads a
 * counter that ExpectErrors objects raise and lower. hidden() installs the callback near its end,
 * once GLEW has loaded the entry points this needs.
 */
#include "support/GlContext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace GlContext {
namespace {

GLFWwindow* window = nullptr;
std::vector<std::string> messages;
// A count, not a flag, so ExpectErrors scopes can nest: with two alive it is 2, and failures
// resume at 0.
int expecting = 0;

void GLAPIENTRY onDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                               const GLchar* text, const void*)
{
    (void)source;
    (void)id;
    (void)length;
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION)
        return;
    std::string message = text ? text : "";
    messages.push_back(message);
    // Other types, such as performance warnings, are recorded without failing the test.
    if (expecting == 0 && (type == GL_DEBUG_TYPE_ERROR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR))
        ADD_FAILURE() << "GL debug output: " << message;
}

} // namespace

void installDebugCallback()
{
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous, so that the failure is reported inside the GL call that caused it.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(onDebugMessage, nullptr);
    // Low-severity messages are off by default; this turns on every source, type and severity.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
}

GLFWwindow* hidden(int width, int height)
{
    // The size counts only on the first call.
    if (window)
        return window;
    if (!glfwInit()) {
        ADD_FAILURE() << "glfwInit failed: is there a display? Run GL tests under xvfb-run.";
        std::abort();
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(width, height, "corvanel-test", nullptr, nullptr);
    if (!window) {
        ADD_FAILURE() << "no OpenGL 4.5 core context";
        std::abort();
    }
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        ADD_FAILURE() << "glewInit failed";
        std::abort();
    }
    // GLEW probes with a core-unsupported call; drop that error before anyone looks.
    while (glGetError() != GL_NO_ERROR) {
    }
    installDebugCallback();
    return window;
}

std::vector<std::string> takeMessages()
{
    std::vector<std::string> taken;
    taken.swap(messages);
    return taken;
}

ExpectErrors::ExpectErrors()
{
    ++expecting;
}

ExpectErrors::~ExpectErrors()
{
    --expecting;
}

} // namespace GlContext
