#pragma once

#include <filesystem>
#include <vector>

// Synthesises the background music: a slow ambient loop of pads, a bell motif, a wash of surf
// and a soft reverb. Every part is periodic in the loop length, so the last sample joins the
// first.
class Music {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int loopSeconds = 32;
    static constexpr int loopSamples = sampleRate * loopSeconds;

    static void generate(const std::filesystem::path& assetsDir);

    // The whole loop, mono, peaking at about -12 dBFS.
    static std::vector<float> render();

private:
    static void addPads(std::vector<double>& mix);
    static void addBells(std::vector<double>& mix);
    static void addSwell(std::vector<double>& mix);
    static void addReverb(std::vector<double>& mix);
};
