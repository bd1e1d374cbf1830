#include "app/FileWatcher.h"
#include "gpu/MyTextureLoader.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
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
        // The decoder goes by the content, not the name, so a PNG may stand in for the face.
        const std::string face = (dir.path() / "assets/day/right.jpeg").string();
        ASSERT_TRUE(stbi_write_png(face.c_str(), c.size, c.size, c.channels, stored.data(), c.size * c.channels));
        init("1 30 day\n");
        EXPECT_EQ(positiveXPixels(MyTextureLoader::textures.at("day"), c.size), expected)
            << c.channels << " channels, " << c.size << " x " << c.size;
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "the unpack alignment is given back";
        MyTextureLoader::free();
    }
}

TEST_F(TextureLibrary, BadFacesAreReportedAndTheCubeMapsStillFiled)
{
    fs::remove(dir.path() / "assets/night/back.jpeg");
    const unsigned char pixels[6 * 3] = {};
    const std::string oblong = (dir.path() / "assets/day/top.jpeg").string();
    ASSERT_TRUE(stbi_write_png(oblong.c_str(), 3, 2, 3, pixels, 3 * 3));
    // The debug callback fails the test on any GL error: the oblong face must not reach GL.
    EXPECT_EQ(init("1 30 day\n"), "assets/day/top.jpeg: the face is 3 x 2 pixels, not square; that face has no image\n"
                                  "Cubemap tex failed to load at path: assets/night/back.jpeg\n");
    EXPECT_EQ(faceWidth(MyTextureLoader::textures.at("day"), 2), 0); // +Y, the top face
    EXPECT_GT(faceWidth(MyTextureLoader::textures.at("day"), 3), 0);
    ASSERT_TRUE(MyTextureLoader::textures.contains("night"));
    const unsigned int night = MyTextureLoader::textures.at("night");
    EXPECT_TRUE(glIsTexture(night));
    for (int face = 0; face < 5; ++face)
        EXPECT_GT(faceWidth(night, face), 0) << "face " << face;
    EXPECT_EQ(faceWidth(night, 5), 0); // -Z, the back face, has no image
    EXPECT_GT(faceWidth(MyTextureLoader::textures.at("day"), 5), 0);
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
              "assets/background.txt: cannot be read; keeping the previous schedule\n");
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
