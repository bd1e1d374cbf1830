#pragma once

#include <filesystem>

// The program's own window (Window::init, which also builds the camera) over a scratch copy of
// the repository's assets, made current with GL loaded and the failing debug callback installed.
// Window::init works once per process, so a test program opens it once and shares it; tests may
// edit the copy freely.
namespace SceneWindow {

// Copies assets/, makes the copy the working directory and opens the window. Later calls only
// return. Fails the running test when the window or GL cannot be had.
void open();

// The folder that holds the scratch assets/ (the working directory while the window is open).
const std::filesystem::path& root();

// Restores the working directory and removes the copy (the window stays until exit).
void close();

} // namespace SceneWindow
