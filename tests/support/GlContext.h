#pragma once

#include <string>
#include <vector>

struct GLFWwindow;

// A real OpenGL 4.5 core context for tests (Mesa llvmpipe under Xvfb). Every GL error or
// warning reported through debug output fails the running test, with the message.
namespace GlContext {

// Creates a hidden window with a debug context once per process and makes it current.
// Returns the window; later calls return the same one.
GLFWwindow* hidden(int width = 64, int height = 64);

// Installs the failing debug-output callback on the current context (hidden() does this;
// call it yourself after creating a context another way, e.g. through Window::init).
void installDebugCallback();

// Debug messages seen since the last call, for tests that expect an error on purpose.
std::vector<std::string> takeMessages();

// While an instance lives, GL errors are recorded but do not fail the test.
class ExpectErrors {
public:
    ExpectErrors();
    ~ExpectErrors();
    ExpectErrors(const ExpectErrors&) = delete;
    ExpectErrors& operator=(const ExpectErrors&) = delete;
};

} // namespace GlContext
