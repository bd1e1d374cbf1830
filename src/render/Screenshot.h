#pragma once

#include <ctime>
#include <string>

// Writes what the window's back buffer holds as a PNG: the frame as it will be shown.
class Screenshot {
public:
    // Reads the width x height back buffer and writes it to `path`, top row first. Returns false
    // when the file cannot be written; says nothing itself.
    static bool writeBackBuffer(const std::string& path, int width, int height);
    // "folder/corvanel-YYYYMMDD-HHMMSS.png" for the local time `when`; when that file exists
    // already (two shots in one second), "-2", "-3", ... before the extension, so none is lost.
    static std::string freshPath(const std::string& folder, std::time_t when);
};
