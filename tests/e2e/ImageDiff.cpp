// corvanel-imagediff A.png B.png: compares two images of the same size pixel by pixel.
// A pixel differs when any colour channel differs by more than 5 (of 255); the images match
// when no more than 0.1 % of the pixels differ. Prints one line with the count; exit status 0
// on a match, 1 on a mismatch, 2 when an image cannot be read or the sizes differ.
//
// Why these thresholds: llvmpipe output is byte-identical run to run on one machine, but other
// CPUs (vector widths, LLVM versions) round shading a little differently, by a unit or two per
// channel over smooth gradients and on a few edge pixels. 5/255 absorbs that rounding; 0.1 %
// (58 pixels of a 320 x 180 frame) absorbs the odd edge or fish-fin pixel that lands on the
// other side of a coverage test. A missing or broken pass changes whole regions (the ambient
// occlusion darkens every corner, the caustics light the whole floor), thousands of pixels.
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int channelTolerance = 5;
constexpr double pixelFraction = 0.001;

struct Image {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

bool load(const char* path, Image& image)
{
    int channels = 0;
    image.pixels.reset(stbi_load(path, &image.width, &image.height, &channels, 3));
    if (!image.pixels) {
        std::fprintf(stderr, "%s: cannot be read (%s)\n", path, stbi_failure_reason());
        return false;
    }
    return true;
}

long countDiffering(const Image& a, const Image& b)
{
    const long pixels = static_cast<long>(a.width) * a.height;
    long differing = 0;
    for (long p = 0; p < pixels; ++p) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(a.pixels.get()[p * 3 + c] - b.pixels.get()[p * 3 + c]) > channelTolerance) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvanel-imagediff A.png B.png\n");
        return 2;
    }
    Image a;
    Image b;
    if (!load(argv[1], a) || !load(argv[2], b))
        return 2;
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "%s is %d x %d but %s is %d x %d\n", argv[1], a.width, a.height, argv[2], b.width,
                     b.height);
        return 2;
    }
    const long total = static_cast<long>(a.width) * a.height;
    const long differing = countDiffering(a, b);
    const double percent = 100.0 * static_cast<double>(differing) / static_cast<double>(total);
    std::printf("%ld of %ld pixels differ by more than %d/255 (%.3f %%, at most %.1f %% allowed)\n", differing,
                total, channelTolerance, percent, pixelFraction * 100.0);
    return static_cast<double>(differing) <= pixelFraction * static_cast<double>(total) ? 0 : 1;
}
