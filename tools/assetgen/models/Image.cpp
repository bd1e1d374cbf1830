/*
 * Turns colour functions into 8-bit RGB pixels, held row by row with three bytes each, and passes
 * that array to stb for writing. Both factories size an image and go through fill, so sampling at
 * pixel centres, clamping and rounding happen in one place. The normal map first samples its
 * height function into a grid, then colours each pixel from differences within that grid.
 */
#include "Image.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

Image::Image(int width, int height) : width_(width), height_(height), rgb_(static_cast<std::size_t>(width * height * 3))
{
}

void Image::fill(const std::function<glm::vec3(float u, float v)>& colour)
{
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width_);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height_);
            const glm::vec3 c = glm::clamp(colour(u, v), 0.0f, 1.0f);
            std::uint8_t* out = &rgb_[static_cast<std::size_t>((y * width_ + x) * 3)];
            // The clamped channel goes to the nearest byte: 0.5 gives 127.5 and is stored as 128,
            // while 1.0 gives 255.
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(std::lround(c[k] * 255.0f));
        }
    }
}

Image Image::painted(int width, int height, const std::function<glm::vec3(float u, float v)>& colour)
{
    Image image(width, height);
    image.fill(colour);
    return image;
}

Image Image::normalMap(int size, const std::function<float(float u, float v)>& height)
{
    std::vector<float> heights(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            heights[static_cast<std::size_t>(y * size + x)] =
                height((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                       (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
    // Adding size before the remainder keeps the index valid one step outside the grid: with size
    // 512, x = -1 reads column 511 and x = 512 reads column 0.
    const auto at = [&](int x, int y) {
        return heights[static_cast<std::size_t>(((y + size) % size) * size + (x + size) % size)];
    };
    Image image(size, size);
    const float texel = 1.0f / static_cast<float>(size);
    image.fill([&](float u, float v) {
        // fill passes u = (x + 0.5) / size, so truncating u * size recovers x; the min holds the
        // index inside the grid should u reach 1.
        const int x = std::min(static_cast<int>(u * static_cast<float>(size)), size - 1);
        const int y = std::min(static_cast<int>(v * static_cast<float>(size)), size - 1);
        const float dx = (at(x + 1, y) - at(x - 1, y)) / (2.0f * texel);
        // Rows run down the image while the bitangent points up it (v flips on import).
        const float dy = (at(x, y - 1) - at(x, y + 1)) / (2.0f * texel);
        const glm::vec3 n = glm::normalize(glm::vec3(-dx, -dy, 1.0f));
        // Moves each component from [-1, 1] to [0, 1] for storage: a flat spot has the normal (0,
        // 0, 1) and ends up as the bytes 128, 128, 255.
        return n * 0.5f + 0.5f;
    });
    return image;
}

glm::vec3 Image::pixel(int x, int y) const
{
    const std::uint8_t* p = &rgb_[static_cast<std::size_t>((y * width_ + x) * 3)];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
}

void Image::writePng(const std::filesystem::path& file) const
{
    if (stbi_write_png(file.string().c_str(), width_, height_, 3, rgb_.data(), width_ * 3) == 0)
        throw std::runtime_error(file.string() + ": could not write the image");
}
