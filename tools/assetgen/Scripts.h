#pragma once

#include <filesystem>
#include <string>

// Writes the four text scripts the program reads: the camera path, the sky schedule, the drop
// schedule and the swarm parameters.
class Scripts {
public:
    static void generate(const std::filesystem::path& assetsDir);

    // The texts themselves, so each can be inspected without touching the disk.
    static std::string cameraPath();
    static std::string skySchedule();
    static std::string dropSchedule();
    static std::string swarmParameters();
};
