#include "app/FileWatcher.h"
#include "app/LoopingSound.h"
#include "app/Panel.h"
#include "app/ReportedFailure.h"
#include "app/Window.h"
#include "gpu/ProgramSources.h"
#include "render/Renderer.h"
#include "world/World.h"

#include <GL/glew.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>

namespace {

using Clock = std::chrono::system_clock;

float secondsBetween(Clock::time_point from, Clock::time_point to)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return static_cast<float>(static_cast<double>(nanoseconds) / 1000000000.0);
}

// Everything is read relative to the working directory, so say which one that is first.
void printWorkingDirectory()
{
    std::cout << "Current working directory: " << std::filesystem::current_path() << std::endl;
}

bool loadGlFunctions()
{
    glewExperimental = GL_TRUE;
    if (glewInit() == GLEW_OK)
        return true;
    std::cerr << "Could not initialize GLEW" << std::endl;
    return false;
}

int run()
{
    printWorkingDirectory();
    Window::init();
    if (!loadGlFunctions())
        return -2;
    FileWatcher::start();
    World::init();
    Renderer::init();
    // After the fixed registrations, so that those keep their order: every file of every
    // program, includes too, now rebuilds its owner's programs when saved.
    ProgramSources::openRegistrations();
    Clock::time_point previous = Clock::now();
    Window::setFullscreen(true);
    LoopingSound::play("assets/Sombrivale.wav");

    while (!Window::shouldClose()) {
        const Clock::time_point now = Clock::now();
        const float frameTime = secondsBetween(previous, now);
        World::update(frameTime);
        Window::processInput();
        Panel::update(frameTime);
        Renderer::render();
        Panel::draw();
        Window::swapBuffers();
        previous = now;
    }

    // The watcher goes first, so that no callback runs on an object the next two steps delete.
    FileWatcher::stop();
    Panel::free();
    World::free();
    Renderer::free();
    return 0;
}

} // namespace

int main()
{
    try {
        return run();
    } catch (const ReportedFailure&) {
        // Whoever threw has already printed why.
    } catch (const std::exception& error) {
        // Anything else (running out of memory among them) would end the program without a word.
        std::cerr << "Corvanel stopped by an exception: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "Corvanel stopped by an exception that says nothing about itself" << std::endl;
    }
    // The watcher thread must not outlive main: a joinable std::thread destroyed at exit aborts
    // the process.
    FileWatcher::stop();
    return 1;
}
