// The sky faces and the music decode with the program's loaders and fit together: the cube
// faces meet without seams and the music loops without a click.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <sndfile.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::array<const char*, 6> faceFiles{"right", "left", "top", "bottom", "front", "back"};

struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;

    glm::vec3 at(int x, int y) const
    {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
        return {p[0], p[1], p[2]};
    }
};

Image decode(const std::filesystem::path& path)
{
    Image image;
    stbi_uc* data = stbi_load(path.string().c_str(), &image.width, &image.height, &image.channels, 0);
    EXPECT_NE(data, nullptr) << path << ": " << stbi_failure_reason();
    if (data) {
        image.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height * image.channels);
        stbi_image_free(data);
    }
    return image;
}

// A point (sc, tc) of face `face` in [-1, 1]^2 (outside it for points beyond the face's edge),
// as a direction: OpenGL's cube-map face table read backwards.
glm::dvec3 faceDirection(int face, double sc, double tc)
{
    switch (face) {
    case 0: return {1, -tc, -sc};
    case 1: return {-1, -tc, sc};
    case 2: return {sc, 1, tc};
    case 3: return {sc, -1, -tc};
    case 4: return {sc, -tc, 1};
    default: return {-sc, -tc, -1};
    }
}

// OpenGL's selection: the face of the largest axis, and the face coordinates in [0, 1].
void faceOf(const glm::dvec3& d, int& face, double& s, double& t)
{
    const glm::dvec3 a = glm::abs(d);
    double sc, tc, ma;
    if (a.x >= a.y && a.x >= a.z) {
        face = d.x > 0 ? 0 : 1;
        ma = a.x, sc = d.x > 0 ? -d.z : d.z, tc = -d.y;
    } else if (a.y >= a.z) {
        face = d.y > 0 ? 2 : 3;
        ma = a.y, sc = d.x, tc = d.y > 0 ? d.z : -d.z;
    } else {
        face = d.z > 0 ? 4 : 5;
        ma = a.z, sc = d.z > 0 ? d.x : -d.x, tc = -d.y;
    }
    s = (sc / ma + 1) / 2;
    t = (tc / ma + 1) / 2;
}

void expectSeamless(const std::string& set)
{
    std::array<Image, 6> faces;
    for (int f = 0; f < 6; ++f) {
        faces[f] = decode(sourceDir() / "assets" / set / (std::string(faceFiles[f]) + ".jpeg"));
        ASSERT_FALSE(faces[f].pixels.empty());
        ASSERT_GE(faces[f].channels, 3);
        EXPECT_GE(faces[f].width, 512);
        EXPECT_EQ(faces[f].width, faces[f].height) << set << "/" << faceFiles[f];
        EXPECT_EQ(faces[f].width, faces[0].width) << set << "/" << faceFiles[f];
    }
    const int n = faces[0].width;
    // Along every edge, step one pixel outward onto the neighbouring face and compare with the
    // step one pixel inward. A face that is flipped, turned or swapped differs across the edge
    // far more than within the face.
    for (int f = 0; f < 6; ++f) {
        double across = 0, within = 0;
        int samples = 0;
        for (int edge = 0; edge < 4; ++edge)
            for (int i = 0; i < n; ++i) {
                const int x = edge == 0 ? 0 : edge == 1 ? n - 1 : i;
                const int y = edge == 2 ? 0 : edge == 3 ? n - 1 : i;
                const int dx = edge == 0 ? -1 : edge == 1 ? 1 : 0;
                const int dy = edge == 2 ? -1 : edge == 3 ? 1 : 0;
                auto coord = [n](int p) { return 2.0 * (p + 0.5) / n - 1.0; };
                int g;
                double s, t;
                faceOf(faceDirection(f, coord(x + dx), coord(y + dy)), g, s, t);
                ASSERT_NE(g, f);
                const int gx = std::clamp(static_cast<int>(s * n), 0, n - 1);
                const int gy = std::clamp(static_cast<int>(t * n), 0, n - 1);
                const glm::vec3 here = faces[f].at(x, y);
                across += glm::length(here - faces[g].at(gx, gy));
                within += glm::length(here - faces[f].at(x - dx, y - dy));
                ++samples;
            }
        across /= samples;
        within /= samples;
        EXPECT_LT(across, 2.0 * within + 3.0) << set << "/" << faceFiles[f] << ": edges do not meet (mean step across "
                                              << across << ", within " << within << ")";
    }
}

} // namespace

TEST(SkyFaces, DecodeAtOneSquareSizeAndMeetWithoutSeams)
{
    expectSeamless("day");
    expectSeamless("night");
}

TEST(SkyFaces, DaySkyIsBrighterAboveThanBelowAndNightIsDarkerThanDay)
{
    auto mean = [](const Image& image) {
        double sum = 0;
        for (std::uint8_t v : image.pixels)
            sum += v;
        return sum / static_cast<double>(image.pixels.size());
    };
    const Image dayTop = decode(sourceDir() / "assets/day/top.jpeg");
    const Image dayBottom = decode(sourceDir() / "assets/day/bottom.jpeg");
    const Image nightTop = decode(sourceDir() / "assets/night/top.jpeg");
    EXPECT_GT(mean(dayTop), mean(dayBottom) + 40);
    EXPECT_GT(mean(dayTop), mean(nightTop) + 60);
}

TEST(Music, DecodesAsAQuietLoopOfTwentyToFortySecondsWithoutAClickAtTheJoin)
{
    const std::filesystem::path path = sourceDir() / "assets/Sombrivale.wav";
    SF_INFO info{};
    SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    const double seconds = static_cast<double>(info.frames) / info.samplerate;
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 40.0);
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    ASSERT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);

    // First channel only; a stereo file would be checked the same way per channel.
    std::vector<double> x;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(info.channels))
        x.push_back(samples[i]);
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1) << "almost silent";
    EXPECT_LT(peak, 0.36) << "louder than about -9 dBFS";

    // Playing on from the last sample to the first must look like any other step: the jump and
    // the bend at the join stay within what the neighbouring samples do.
    const std::size_t n = x.size(), w = 256;
    auto at = [&](long i) { return x[static_cast<std::size_t>((i + static_cast<long>(n)) % static_cast<long>(n))]; };
    double step = 0, bend = 0;
    for (long i = -static_cast<long>(w); i < static_cast<long>(w); ++i) {
        if (i == -1)
            continue;
        step = std::max(step, std::abs(at(i + 1) - at(i)));
        if (i != 0)
            bend = std::max(bend, std::abs(at(i + 1) - 2 * at(i) + at(i - 1)));
    }
    EXPECT_LE(std::abs(at(0) - at(-1)), 1.5 * step + 1e-4);
    EXPECT_LE(std::abs(at(0) - 2 * at(-1) + at(-2)), 1.5 * bend + 1e-4);
    EXPECT_LE(std::abs(at(1) - 2 * at(0) + at(-1)), 1.5 * bend + 1e-4);
}
