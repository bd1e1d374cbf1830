#pragma once

#include <glm/glm.hpp>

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
    // What a schedule may hold: the entries are walked every frame, and an entry beyond an hour
    // is no schedule anyone means (split a longer one into several).
    static constexpr int maxEntries = 4096;
    static constexpr float maxDuration = 3600.0f;

    static void init();
    // Re-reads the schedule; a file that cannot be read completely keeps the previous one.
    static void reload();
    // The largest cube face taken: four times the faces we ship, and six of them at this size
    // are 72 MB of texture.
    static constexpr int maxFaceSize = 2048;
    // What a sky shows when its faces cannot be used: bright enough to light the day, and
    // dark enough to light the night as night.
    static constexpr glm::vec3 dayColour{0.45f, 0.65f, 0.9f};
    static constexpr glm::vec3 nightColour{0.02f, 0.03f, 0.08f};

    // Six face files in GL cube-face order (+X, -X, +Y, -Y, +Z, -Z); returns the texture name.
    // Faces that cannot be used (not a regular file, not an image, not square, above
    // maxFaceSize, or of different sizes) are reported in one line and the cube map shows
    // `plainColour` instead, so it is always complete.
    static unsigned int loadCubemap(std::vector<std::string> faces, glm::vec3 plainColour = dayColour);
    // Uploads the six faces into the cube map bound to GL_TEXTURE_CUBE_MAP. Returns the problem
    // with the first face that cannot be used, or an empty string when all six were uploaded.
    // Nothing is uploaded before every face's file and header have been checked, but a face
    // that fails only while decoding leaves the faces before it uploaded: a caller that must
    // keep an image uploads into a fresh texture.
    static std::string uploadFaces(const std::vector<std::string>& faces);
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
    // when the text does not hold N complete entries or a count or duration is beyond the limits.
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
