#pragma once

#include <cstdint>
#include <string>

// Every file the program reads comes from a folder that users edit while it runs, so anything
// may stand at a path: a FIFO that blocks `open` for good, a device that never ends, a
// directory, a file of gigabytes. Each reader goes through here first; what is refused comes
// back as a short reason for the reader's own one-line message, and the reader keeps what it had.
class TextFile {
public:
    // Far above any script or shader we ship (the largest is a few kilobytes), far below what
    // would stall a frame or fill memory.
    static constexpr std::uintmax_t maxTextBytes = 4u << 20;
    // Images, models and the music: the largest we ship is a few megabytes.
    static constexpr std::uintmax_t maxBinaryBytes = 256u << 20;

    // Reads the whole of a regular file of at most `maxBytes` without ever blocking on what
    // stands at `path`. On failure `text` is untouched and `problem` says why, e.g.
    // "is not a regular file".
    static bool read(const std::string& path, std::string& text, std::string& problem,
                     std::uintmax_t maxBytes = maxTextBytes);

    // For files handed to a library that opens them itself (images, models, sound): true when
    // `path` is a regular file of at most `maxBytes`, otherwise false with `problem` set.
    static bool check(const std::string& path, std::string& problem, std::uintmax_t maxBytes = maxBinaryBytes);
};
