#pragma once

#include <string>

// Background music: one file played over and over until the process ends. The program has no
// use for sound beyond that, so there is no stop, no volume and no error report; a machine
// without an audio device, or a missing or unreadable file, simply stays silent.
class LoopingSound {
public:
    // Decodes the whole file and starts it looping on the default output device; returns at
    // once, while the device's own mixer thread keeps playing. False when nothing plays.
    static bool play(const std::string& path);
};
