#include "app/LoopingSound.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <vector>

// A machine without an audio device: the only output driver allowed writes into a folder that
// does not exist, so no device opens. The program must simply go on without music.
TEST(LoopingSound, NoDeviceMeansSilenceNotFailure)
{
    TempDir folder;
    const auto config = folder.write("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = " +
                                                        (folder.path() / "no/such/folder/out.wav").string() + "\n");
    setenv("ALSOFT_CONF", config.c_str(), 1);

    const auto music = folder.path() / "music.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(music.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> silence(2 * 4410);
    sf_writef_short(file, silence.data(), 4410);
    sf_close(file);

    EXPECT_FALSE(LoopingSound::play(music.string()));
    EXPECT_FALSE(LoopingSound::play(music.string())) << "a second attempt must fail the same way";
}
