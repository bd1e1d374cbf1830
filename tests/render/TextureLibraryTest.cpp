#include "app/FileWatcher.h"
#include "gpu/MyTextureLoader.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A working directory holding the repository's sky faces and a schedule of our own.
class TextureLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        GlContext::hidden();
        for (const char* sky : {"day", "night"}) {
            fs::create_directories(dir.path() / "assets" / sky);
            for (const auto& face : fs::directory_iterator(sourceDir() / "assets" / sky))
                fs::copy_file(face.path(), dir.path() / "assets" / sky / face.path().filename());
        }
    }
    void TearDown() override { MyTextureLoader::free(); }

    // Brings the library up in the temporary folder and returns what it printed.
    std::string init(const std::string& schedule)
    {
        dir.write("assets/background.txt", schedule);
        testing::internal::CaptureStdout();
        MyTextureLoader::init();
        return testing::internal::GetCapturedStdout();
    }

    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};
};

int faceWidth(unsigned int cubeMap, int face)
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap);
    int width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_WIDTH, &width);
    return width;
}

// Face +X of a cube map as tightly packed RGB bytes.
std::vector<unsigned char> positiveXPixels(unsigned int cubeMap, int size)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 3);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

} // namespace

// A face that is not stored as RGB, or whose rows are not a multiple of 4 bytes, still shows
// its own colours: the upload must not read its bytes as something else (or past their end).
TEST_F(TextureLibrary, FacesOfAnyChannelCountAndWidthKeepTheirColours)
{
    struct Case {
        int channels;
        int size; // cube faces are square
    };
    for (const Case c : {Case{1, 3}, Case{4, 5}}) {
        std::vector<unsigned char> stored;
        std::vector<unsigned char> expected; // RGB: grey repeated, alpha dropped
        for (int texel = 0; texel < c.size * c.size; ++texel) {
            for (int channel = 0; channel < c.channels; ++channel)
                stored.push_back(static_cast<unsigned char>(10 + 9 * texel + 3 * channel));
            for (int channel = 0; channel < 3; ++channel)
                expected.push_back(stored[texel * c.channels + (c.channels == 1 ? 0 : channel)]);
        }
        // The decoder goes by the content, not the name, so a PNG may stand in for a face. All
        // six are replaced: the faces of a cube map must be of one size.
        for (const char* name : {"right", "left", "top", "bottom", "front", "back"}) {
            const std::string face = (dir.path() / "assets/day" / (std::string(name) + ".jpeg")).string();
            ASSERT_TRUE(stbi_write_png(face.c_str(), c.size, c.size, c.channels, stored.data(), c.size * c.channels));
        }
        init("1 30 day\n");
        EXPECT_EQ(positiveXPixels(MyTextureLoader::textures.at("day"), c.size), expected)
            << c.channels << " channels, " << c.size << " x " << c.size;
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "the unpack alignment is given back";
        MyTextureLoader::free();
    }
}

// Faces that cannot make a complete cube map: one line naming them, and the sky shows a plain
// colour of its own instead of sampling black (which would light the day scene as night).
TEST_F(TextureLibrary, UnusableFacesGiveOneLineAndAPlainSky)
{
    const fs::path day = dir.path() / "assets/day";
    auto png = [&day](const char* face, int width, int height) {
        const std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 128);
        return stbi_write_png((day / face).c_str(), width, height, 1, pixels.data(), width) != 0;
    };
    auto replace = [&day](const char* face, const std::string& bytes) {
        fs::remove(day / face);
        std::ofstream(day / face, std::ios::binary) << bytes;
        return true;
    };
    auto truncate = [&day](const char* face) {
        fs::resize_file(day / face, fs::file_size(day / face) / 2);
        return true;
    };
    struct Case {
        const char* name;
        std::function<bool()> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"oblong face", [&] { return png("top.jpeg", 3, 2); }, "assets/day/top.jpeg: the face is 3 x 2 pixels, not square"},
        {"faces of different sizes", [&] { return png("top.jpeg", 1, 1); },
         "assets/day/top.jpeg is 1 x 1 pixels but assets/day/right.jpeg is 512 x 512: the faces of a sky must all be one "
         "size"},
        {"face above the limit", [&] { return png("right.jpeg", 2050, 2050); },
         "assets/day/right.jpeg: the face is 2050 x 2050 pixels, above the limit of 2048"},
        {"not an image", [&] { return replace("front.jpeg", "this is no picture"); },
         "Cubemap tex failed to load at path: assets/day/front.jpeg"},
        {"cut short", [&] { return truncate("back.jpeg"); }, "Cubemap tex failed to load at path: assets/day/back.jpeg"},
        {"missing face", [&] { return fs::remove(day / "bottom.jpeg"); },
         "Cubemap tex failed to load at path: assets/day/bottom.jpeg (No such file or directory)"},
        {"FIFO in place of a face", [&] { return fs::remove(day / "left.jpeg") && mkfifo((day / "left.jpeg").c_str(), 0600) == 0; },
         "Cubemap tex failed to load at path: assets/day/left.jpeg (is not a regular file)"},
    };
    const unsigned char plain[3] = {115, 166, 230}; // dayColour in bytes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.spoil());
        // The debug callback fails the test on any GL error: no unusable face may reach GL.
        EXPECT_EQ(init("1 30 day\n"), c.message + "; the sky shows a plain colour\n");
        const unsigned int sky = MyTextureLoader::textures.at("day");
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(faceWidth(sky, face), 1) << "face " << face;
        EXPECT_EQ(positiveXPixels(sky, 1), std::vector<unsigned char>(plain, plain + 3));
        EXPECT_EQ(faceWidth(MyTextureLoader::textures.at("night"), 0), 512) << "the other sky is untouched";
        MyTextureLoader::free();
        fs::remove_all(day);
        fs::copy(sourceDir() / "assets/day", day);
    }
}

TEST_F(TextureLibrary, FollowsTheScheduleAndShowsTheFirstSkyForUnknownNames)
{
    EXPECT_EQ(init("3\n10 night\n10 dusk\n10 day\n"),
              "assets/background.txt: entry 2 names \"dusk\", which is not a sky; showing \"day\"\n");
    const unsigned int day = MyTextureLoader::textures.at("day");
    const unsigned int night = MyTextureLoader::textures.at("night");
    ASSERT_NE(day, night);
    EXPECT_EQ(MyTextureLoader::getCubemap(-1), night);
    EXPECT_EQ(MyTextureLoader::getCubemap(10), night);
    EXPECT_EQ(MyTextureLoader::getCubemap(15), day);
    EXPECT_EQ(MyTextureLoader::getCubemap(25), day);
    EXPECT_EQ(MyTextureLoader::getCubemap(5000), day);
}

TEST_F(TextureLibrary, EmptyScheduleShowsTheFirstSky)
{
    EXPECT_EQ(init("0\n"), "assets/background.txt: the schedule is empty; showing \"day\"\n");
    EXPECT_EQ(MyTextureLoader::getCubemap(0), MyTextureLoader::textures.at("day"));
}

TEST_F(TextureLibrary, BrokenRewriteKeepsTheScheduleItReplaces)
{
    init("2 30 day 30 night\n");
    const unsigned int night = MyTextureLoader::textures.at("night");
    dir.write("assets/background.txt", "2 30 night 30"); // cut off mid-save
    testing::internal::CaptureStdout();
    MyTextureLoader::reload();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "assets/background.txt: entry 2 has no sky name; keeping the previous schedule\n");
    EXPECT_EQ(MyTextureLoader::getCubemap(45), night);
    fs::remove(dir.path() / "assets/background.txt");
    testing::internal::CaptureStdout();
    MyTextureLoader::reload();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "assets/background.txt: No such file or directory; keeping the previous schedule\n");
    EXPECT_EQ(MyTextureLoader::getCubemap(45), night);
}

TEST_F(TextureLibrary, OneSaveMakesTheNextCallReadTheScheduleOnce)
{
    init("1 30 day\n");
    const unsigned int night = MyTextureLoader::textures.at("night");
    FileWatcher::start();
    // The unknown name makes every read of this file print one line, so the lines count the reads.
    dir.write("assets/background.txt", "2 10 night 10 dusk\n");
    fs::last_write_time(dir.path() / "assets/background.txt", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    for (int i = 0; i < 50 && !MyTextureLoader::reloadTexture; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    FileWatcher::stop(); // no further events: later calls must not read again
    ASSERT_TRUE(MyTextureLoader::reloadTexture) << "the watcher did not see the save";

    testing::internal::CaptureStdout();
    const unsigned int first = MyTextureLoader::getCubemap(5);
    dir.write("assets/background.txt", "1 10 day\n"); // not saved as far as the library knows
    const unsigned int second = MyTextureLoader::getCubemap(5);
    const unsigned int third = MyTextureLoader::getCubemap(5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "assets/background.txt: entry 2 names \"dusk\", which is not a sky; showing \"day\"\n");
    EXPECT_EQ(first, night);
    EXPECT_EQ(second, night);
    EXPECT_EQ(third, night);
    EXPECT_FALSE(MyTextureLoader::reloadTexture);
}
