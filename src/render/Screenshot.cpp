/*
 * Copies the back buffer into tightly packed RGB memory for the PNG writer, and derives file names
 * from a local time.
 */
#include "render/Screenshot.h"

#include <GL/glew.h>
#include <stb_image_write.h>

#include <filesystem>
#include <system_error>
#include <vector>

bool Screenshot::writeBackBuffer(const std::string& path, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    // At alignment 4 a 5-pixel row would step 16 bytes instead of 15, and several rows would
    // overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL rows start at the bottom; PNG rows at the top.
    const int stride = width * 3;
    const unsigned char* lastRow = pixels.data() + static_cast<std::size_t>(height - 1) * stride;
    // The negative stride flips the picture: at 2 x 3 pixels the rows are read from bytes 12, 6
    // and 0.
    return stbi_write_png(path.c_str(), width, height, 3, lastRow, -stride) != 0;
}

std::string Screenshot::freshPath(const std::string& folder, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "corvanel-%Y%m%d-%H%M%S", &local);
    const std::filesystem::path base = std::filesystem::path(folder) / stamp;
    std::string path = base.string() + ".png";
    std::error_code error;
    // A check that fails reports false through the error code, which ends the loop instead of
    // throwing.
    for (int n = 2; std::filesystem::exists(path, error); ++n)
        path = base.string() + "-" + std::to_string(n) + ".png";
    return path;
}
