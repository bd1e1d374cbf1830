#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

// An 8-bit RGB image filled from a colour function and written as PNG.
class Image {
public:
    Image(int width, int height);

    // Calls colour(u, v) at every pixel centre, u = (x + 0.5) / width and v = (y + 0.5) / height with
    // row 0 first in the file: the texture-coordinate convention of glTF. Colours are clamped to [0, 1].
    void fill(const std::function<glm::vec3(float u, float v)>& colour);

    // A new image filled from the colour function.
    static Image painted(int width, int height, const std::function<glm::vec3(float u, float v)>& colour);

    // A tangent-space normal map of a height field of period 1 in u and v (heights in texture
    // units: 1 = the texture's width). Slopes use wrapped neighbours, so the map tiles.
    static Image normalMap(int size, const std::function<float(float u, float v)>& height);

    glm::vec3 pixel(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }

    // Writes a PNG; throws std::runtime_error naming the file when it cannot be written.
    void writePng(const std::filesystem::path& file) const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgb_;
};
