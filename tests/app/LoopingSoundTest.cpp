#include "app/LoopingSound.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int rate = 44100;
constexpr int loopFrames = rate / 5; // 0.2 s

// OpenAL Soft reads its configuration on first use, so pointing it at a wave-file "device" here,
// before any test plays, makes what the program sends to the speakers readable. Plain 16-bit
// output without dithering keeps the samples comparable with the input.
class LoopingSoundTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempDir;
        output = folder->path() / "out.wav";
        const fs::path config = folder->write("alsoft.conf", "[general]\ndrivers = wave\nchannels = stereo\n"
                                                             "sample-type = int16\nfrequency = 44100\n"
                                                             "dither = false\n[wave]\nfile = " +
                                                                 output.string() + "\n");
        setenv("ALSOFT_CONF", config.c_str(), 1);
    }
    // The device keeps writing until the process ends, so the folder stays too.

    static TempDir* folder;
    static fs::path output;
};

TempDir* LoopingSoundTest::folder = nullptr;
fs::path LoopingSoundTest::output;

// Noise that never crosses zero sample by sample, so the start of playback is plain to see and
// no stretch of the loop looks like another.
std::vector<short> makeNoise()
{
    std::vector<short> samples(loopFrames);
    uint32_t state = 12345;
    for (short& sample : samples) {
        state = state * 1664525u + 1013904223u;
        const int magnitude = 8000 + static_cast<int>(state >> 20) % 12000;
        sample = static_cast<short>((state & 0x100) ? magnitude : -magnitude);
    }
    return samples;
}

void writeWav(const fs::path& path, const std::vector<short>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
              static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

// The wave device fills in its header sizes only when it closes, which it does not while
// playing: take the left channel of everything after the "data" tag written so far.
std::vector<short> leftChannelSoFar(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<short> left;
    for (size_t i = 12; i + 8 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], "data", 4) != 0)
            continue;
        for (size_t at = i + 8; at + 4 <= bytes.size(); at += 4) {
            short sample;
            std::memcpy(&sample, &bytes[at], sizeof sample);
            left.push_back(sample);
        }
        break;
    }
    return left;
}

TEST_F(LoopingSoundTest, MissingOrUndecodableFilesStaySilent)
{
    const fs::path garbage = folder->write("garbage.wav", "RIFF this is not a sound at all");
    const fs::path empty = folder->write("empty.wav", "");
    for (const fs::path& path : {folder->path() / "missing.wav", garbage, empty}) {
        SCOPED_TRACE(path.filename().string());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LoopingSound::play(path.string()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(LoopingSoundTest, PlaysTheFileOverAndOverWithoutAGap)
{
    const std::vector<short> noise = makeNoise();
    const fs::path music = folder->path() / "music.wav";
    writeWav(music, noise);
    ASSERT_TRUE(LoopingSound::play(music.string()));

    // The device mixes in real time: wait until more than three loops have been written.
    std::vector<short> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t start = 0;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        out = leftChannelSoFar(output);
        start = 0;
        while (start < out.size() && out[start] == 0)
            ++start;
    } while (out.size() < start + 3 * loopFrames + 1 && std::chrono::steady_clock::now() < deadline);
    ASSERT_GE(out.size(), start + 3 * loopFrames) << "the output is no longer than two loops";

    // The first loop may be faded in; the second and third must be the input, at one gain, each
    // starting exactly one loop length after the one before.
    double dot = 0, norm = 0;
    for (int k = 0; k < loopFrames; ++k) {
        dot += double(out[start + loopFrames + k]) * noise[k];
        norm += double(noise[k]) * noise[k];
    }
    const double gain = dot / norm;
    EXPECT_GT(gain, 0.3);
    double worst = 0;
    for (int loop = 1; loop <= 2; ++loop)
        for (int k = 0; k < loopFrames; ++k)
            worst = std::max(worst, std::abs(out[start + loop * loopFrames + k] - gain * noise[k]));
    EXPECT_LT(worst, 4.0) << "largest difference in 16-bit steps, gain " << gain;
}

} // namespace
