// corvanel-capture: renders the demo's world offscreen at a chosen size, camera and fixed frame
// time, writes chosen frames as PNG and, with --profile, times every pass. The same options give
// the same images on the same machine: the clock never enters the simulation here.
#include "CaptureOptions.h"

#include "app/FileWatcher.h"
#include "app/Panel.h"
#include "app/Window.h"
#include "camera/Camera.h"
#include "render/PassTimer.h"
#include "render/Renderer.h"
#include "render/Screenshot.h"
#include "world/World.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <vector>

namespace {

int glErrors = 0;

void GLAPIENTRY reportGlMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                                const void*)
{
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION)
        return;
    if (type == GL_DEBUG_TYPE_ERROR)
        ++glErrors;
    std::cout << "GL debug: " << (type == GL_DEBUG_TYPE_ERROR ? "error: " : "") << message << std::endl;
}

// Mesa reports errors on an ordinary context too; synchronous output puts each message right
// after the call that caused it, so the line before it in the log names the culprit.
void installGlDebug()
{
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(reportGlMessage, nullptr);
}

bool resizeWindow(int width, int height)
{
    glfwSetWindowSize(Window::window, width, height);
    // The size arrives through the framebuffer callback, which also flags the renderer.
    for (int i = 0; i < 200 && (Window::width != width || Window::height != height); ++i) {
        glfwWaitEventsTimeout(0.01);
    }
    if (Window::width == width && Window::height == height)
        return true;
    // Frames of another size would look like a broken render when compared.
    std::cerr << "corvanel-capture: the window is " << Window::width << " x " << Window::height << ", not the "
              << width << " x " << height << " asked for" << std::endl;
    return false;
}

void placeCamera(const CaptureOptions& options)
{
    Camera* camera = Window::getCamera();
    if (!options.freeCamera) {
        camera->pathTime = options.pathTime;
        return;
    }
    camera->setAuto(false);
    camera->position = options.position;
    camera->yaw = options.yaw;
    camera->pitch = options.pitch;
    camera->updateAngle();
}

bool writeFrame(const CaptureOptions& options, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", frame);
    const std::string path = (std::filesystem::path(options.outDir) / name).string();
    if (!Screenshot::writeBackBuffer(path, Window::width, Window::height)) {
        std::cerr << "corvanel-capture: cannot write " << path << std::endl;
        return false;
    }
    std::cout << "wrote " << path << std::endl;
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct PassTimes {
    std::vector<double> cpu;
    std::vector<double> gpu;
};

void printProfile(const std::vector<std::string>& order, const std::map<std::string, PassTimes>& passes,
                  const std::vector<double>& frameMs)
{
    std::cout << "\nper-pass time over " << frameMs.size() << " frames (ms)\n"
              << std::left << std::setw(16) << "pass" << std::right << std::setw(12) << "gpu median"
              << std::setw(10) << "gpu max" << std::setw(12) << "cpu median" << std::setw(10) << "cpu max" << "\n";
    std::cout << std::fixed << std::setprecision(2);
    for (const std::string& pass : order) {
        const PassTimes& t = passes.at(pass);
        std::cout << std::left << std::setw(16) << pass << std::right << std::setw(12) << median(t.gpu)
                  << std::setw(10) << *std::max_element(t.gpu.begin(), t.gpu.end()) << std::setw(12)
                  << median(t.cpu) << std::setw(10) << *std::max_element(t.cpu.begin(), t.cpu.end()) << "\n";
    }
    std::cout << std::left << std::setw(16) << "frame" << std::right << std::setw(12) << median(frameMs)
              << std::setw(10) << *std::max_element(frameMs.begin(), frameMs.end()) << "   (wall, to glFinish)"
              << std::endl;
}

// Renders the asked frames at the fixed frame time, writes the chosen ones and, when profiling,
// prints the pass table. Returns 1 when a frame could not be written.
int renderFrames(const CaptureOptions& options)
{
    PassTimer::setEnabled(options.profile);
    // After the timer's switch: the open panel runs the timer for its own table.
    Panel::setFixedInput(true);
    Panel::setOpen(options.panel);
    Panel::setView(options.view);

    std::vector<std::string> order;
    std::map<std::string, PassTimes> passes;
    std::vector<double> frameMs;
    int status = 0;
    for (int frame = 0; frame < options.frames; ++frame) {
        const auto begin = std::chrono::steady_clock::now();
        World::update(options.frameTime);
        glfwPollEvents();
        Window::wireframe = options.wireframeFrames.count(frame) != 0;
        Panel::update(options.frameTime);
        Renderer::render();
        Panel::draw();
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        // Without --profile the open panel reads the timer itself.
        const auto samples = options.profile ? PassTimer::takeFrame() : std::vector<PassTimer::Sample>{};
        // The first frame rebuilds every target and compiles lazily: keep it out of the figures.
        if (options.profile && frame > 0) {
            frameMs.push_back(ms);
            for (const auto& sample : samples) {
                if (!passes.count(sample.pass))
                    order.push_back(sample.pass);
                passes[sample.pass].cpu.push_back(sample.cpuMs);
                passes[sample.pass].gpu.push_back(sample.gpuMs);
            }
        }
        if (options.writes(frame) && !writeFrame(options, frame))
            status = 1;
        Window::swapBuffers();
    }
    if (options.profile && !frameMs.empty())
        printProfile(order, passes, frameMs);
    return status;
}

int run(const CaptureOptions& options)
{
    Window::init();
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::cerr << "Could not initialize GLEW" << std::endl;
        return -2;
    }
    if (options.glDebug)
        installGlDebug();
    // The watcher is not started: files stay as they were when the capture began.
    World::init();
    Renderer::init();
    if (!resizeWindow(options.width, options.height))
        return 1;
    placeCamera(options);
    std::filesystem::create_directories(options.outDir);
    const int status = renderFrames(options);

    FileWatcher::stop();
    Panel::free();
    World::free();
    Renderer::free();
    if (glErrors > 0) {
        std::cerr << "corvanel-capture: " << glErrors << " GL error(s) reported" << std::endl;
        return 3;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    CaptureOptions options;
    std::string error;
    if (!CaptureOptions::parse(argc, argv, options, error)) {
        std::cerr << error << "\n" << CaptureOptions::usage();
        return 2;
    }
    if (options.help) {
        std::cout << CaptureOptions::usage();
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception&) {
        // The thrower has printed what went wrong.
        return 1;
    }
}
