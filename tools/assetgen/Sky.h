#pragma once

#include <glm/glm.hpp>

#include <filesystem>
#include <functional>
#include <string>

// Renders the day and night sky cube maps. Every pixel is computed from its direction, so the
// faces meet without seams.
class Sky {
public:
    static constexpr int faceSize = 512;

    static void generate(const std::filesystem::path& assetsDir);

    // The unit direction through the centre of pixel (x, y) of cube face `face` (0..5 = +X, -X,
    // +Y, -Y, +Z, -Z), row 0 being the first row of the image as stored.
    static glm::vec3 direction(int face, float x, float y, int size);

    // The colour seen in a direction, as stored in the image (RGB in [0, 1]).
    static glm::vec3 day(const glm::vec3& direction);
    static glm::vec3 night(const glm::vec3& direction);

private:
    static void writeFaces(const std::filesystem::path& folder,
                           const std::function<glm::vec3(const glm::vec3&)>& colour, int samples);
};
