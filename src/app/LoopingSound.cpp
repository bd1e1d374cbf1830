#include "app/LoopingSound.h"

#include "app/TextFile.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

namespace {

struct DecodedSound {
    std::vector<short> samples; // interleaved
    int channels = 0;
    int sampleRate = 0;
};

ALCdevice* device = nullptr;
ALCcontext* context = nullptr;

bool decode(const std::string& path, DecodedSound& sound)
{
    // The decoder opens whatever stands at the path, and a FIFO there would block start-up. A
    // missing file stays silent, as a missing sound card does; anything else is said once.
    std::string problem;
    if (!TextFile::check(path, problem)) {
        if (std::filesystem::exists(path))
            std::cout << path << ": " << problem << "; playing no music" << std::endl;
        return false;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    // Mono and stereo are the layouts every OpenAL build accepts without extensions.
    bool usable = (info.channels == 1 || info.channels == 2) && info.samplerate > 0;
    if (usable) {
        sound.channels = info.channels;
        sound.sampleRate = info.samplerate;
        // Read in blocks instead of trusting the header's frame count: a damaged header
        // cannot make us allocate more than the file really holds.
        std::vector<short> block(4096 * info.channels);
        sf_count_t frames;
        while ((frames = sf_readf_short(file, block.data(), 4096)) > 0)
            sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + frames * info.channels);
    }
    sf_close(file);
    return usable && !sound.samples.empty();
}

// Runs as the process exits: the music plays to the very end, and the library does not
// complain on standard error about a device left open.
void closeDevice()
{
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

bool openDevice()
{
    if (context)
        return true;
    device = alcOpenDevice(nullptr);
    if (!device)
        return false;
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        return false;
    }
    std::atexit(closeDevice);
    return true;
}

} // namespace

bool LoopingSound::play(const std::string& path)
{
    DecodedSound sound;
    if (!decode(path, sound) || !openDevice())
        return false;

    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(short)), sound.sampleRate);

    ALuint source = 0;
    alGenSources(1, &source);
    // Music is not a sound in the scene: keep it at the listener so that nothing pans it.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // A looping static buffer wraps inside the mixer, so the loop has no gap at the seam.
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcePlay(source);
    return alGetError() == AL_NO_ERROR;
}
