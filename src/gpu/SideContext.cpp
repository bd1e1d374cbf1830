#include "gpu/SideContext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <stdexcept>

namespace {

// Waits on this thread for a fence of either context (they share it), however long the work takes.
void waitFor(GLsync fence)
{
    constexpr GLuint64 second = 1000000000;
    for (;;) {
        const GLenum status = glClientWaitSync(fence, 0, second);
        if (status != GL_TIMEOUT_EXPIRED)
            break;
    }
    glDeleteSync(fence);
}

} // namespace

SideContext::SideContext()
{
    GLFWwindow* shared = glfwGetCurrentContext();
    if (!shared)
        throw std::runtime_error("side context: no current context to share with");
    // GL errors of the side are reported where the caller's are, by the caller's callback.
    const bool debug = glfwGetWindowAttrib(shared, GLFW_OPENGL_DEBUG_CONTEXT) == GLFW_TRUE;
    const bool output = glIsEnabled(GL_DEBUG_OUTPUT) == GL_TRUE;
    const bool synchronous = glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS) == GL_TRUE;
    void* function = nullptr;
    void* user = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &function);
    glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &user);
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, debug ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(1, 1, "corvanel-side", nullptr, shared);
    glfwDefaultWindowHints();
    if (!window)
        throw std::runtime_error("side context: no shared OpenGL 4.5 core context");
    if (output && function) {
        glfwMakeContextCurrent(window);
        glEnable(GL_DEBUG_OUTPUT);
        if (synchronous)
            glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(reinterpret_cast<GLDEBUGPROC>(function), user);
        glfwMakeContextCurrent(shared);
    }
    thread = std::thread([this] { run(); });
}

SideContext::~SideContext()
{
    try {
        finish();
    } catch (...) {
        // Nothing to report to any more: the owner is going away.
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
    glfwDestroyWindow(window);
}

void SideContext::start(std::function<void()> work)
{
    finish();
    // Flushed, so that the rasteriser starts on the caller's work at once rather than at its
    // next batch: the job waits for it.
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    {
        std::lock_guard<std::mutex> lock(mutex);
        job = std::move(work);
        ready = fence;
        pending = true;
        running = true;
    }
    changed.notify_all();
}

void SideContext::finish()
{
    GLsync fence = nullptr;
    std::exception_ptr thrown;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !running; });
        fence = done;
        done = nullptr;
        thrown = failure;
        failure = nullptr;
    }
    if (fence)
        waitFor(fence);
    if (thrown)
        std::rethrow_exception(thrown);
}

void SideContext::run()
{
    glfwMakeContextCurrent(window);
    for (;;) {
        std::function<void()> work;
        GLsync before = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return pending || stopping; });
            if (!pending)
                break;
            work = std::move(job);
            before = ready;
            ready = nullptr;
            pending = false;
        }
        waitFor(before);
        std::exception_ptr thrown;
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        // Flushed, so that the job's last draws are rasterised while the caller goes on.
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = fence;
            failure = thrown;
            running = false;
        }
        changed.notify_all();
    }
    glfwMakeContextCurrent(nullptr);
}
