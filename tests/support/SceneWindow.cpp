/*
 * Sets up the program's window once over a scratch copy of the assets; the working directory moves
 * there before Window::init() runs, and GL is loaded before the debug callback goes in.
 */
#include "support/SceneWindow.h"

#include "app/Window.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

namespace SceneWindow {
namespace {

std::unique_ptr<TempDir> copy;
std::unique_ptr<ScopedWorkingDir> workingDir;
bool opened = false;

} // namespace

void open()
{
    if (opened)
        return;
    copy = std::make_unique<TempDir>();
    std::filesystem::copy(sourceDir() / "assets", copy->path() / "assets", std::filesystem::copy_options::recursive);
    workingDir = std::make_unique<ScopedWorkingDir>(copy->path());
    Window::init();
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK)) << "GLEW could not load the GL entry points";
    GlContext::installDebugCallback();
    opened = true;
}

// Valid only between open() and close(), as it dereferences the copy.
const std::filesystem::path& root()
{
    return copy->path();
}

void close()
{
    // Leave the folder before it is deleted.
    workingDir.reset();
    copy.reset();
}

} // namespace SceneWindow
