#pragma once

#include <atomic>
#include <cstddef>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

// The sky cube maps ("day" and "night") and the background schedule that says which one is
// shown at a given world time, read from "assets/background.txt" and re-read when it is saved.
class MyTextureLoader {
public:
    static constexpr const char* schedulePath = "assets/background.txt";

    static void init();
    // Re-reads the schedule; a file that cannot be read completely keeps the previous one.
    static void reload();
    // Six face files in GL cube-face order (+X, -X, +Y, -Y, +Z, -Z); returns the texture name.
    // A face that does not decode, or is not square, is reported and left without an image.
    static unsigned int loadCubemap(std::vector<std::string> faces);
    // The cube map the schedule shows at world time `time`. Never throws: an empty schedule or an
    // entry naming no loaded sky shows the first cube map loaded.
    static unsigned int getCubemap(float time);
    // Deletes the cube maps and forgets the schedule.
    static void free();

    // The schedule entry shown at `time`, given the entries' durations: an entry owns the
    // times up to and including its end, a negative time belongs to the first entry and the
    // last entry stays after the schedule ends. Requires at least one entry.
    static std::size_t selectEntry(const std::vector<float>& durations, float time);
    // Reads "N, then N times (duration, name)". Returns false, with one message naming `source`,
    // when the text does not hold N complete entries.
    static bool parseSchedule(std::istream& in, const std::string& source, std::vector<float>& durations,
                              std::vector<std::string>& names);

    static std::unordered_map<std::string, unsigned int> textures;
    static std::vector<std::string> cubeMaps;
    static std::vector<float> times;
    static std::atomic<bool> reloadTexture;
    // The first cube map loaded: what entries naming no loaded sky show.
    static std::string fallbackName;
    // A sky shown whatever the schedule says (the panel's hold); empty follows the schedule.
    static std::string heldSky;

private:
    static void reportUnknownNames();
};
