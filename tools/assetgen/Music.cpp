#include "Music.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace {

constexpr long N = Music::loopSamples;
constexpr double L = Music::loopSeconds;

// A frequency rounded to a whole number of cycles per loop, which is what makes every
// oscillator wrap seamlessly. The rounding moves pitches by at most 1/64 Hz.
long cycles(double hertz) { return std::lround(hertz * L); }

// One period of a sine over the loop; an oscillator of k cycles per loop reads every k-th entry,
// with exact integer phase, so it also stays in tune over the whole loop.
const std::vector<double>& sineTable()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(N);
        for (long i = 0; i < N; ++i)
            t[i] = std::sin(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(N));
        return t;
    }();
    return table;
}

double sineAt(long k, long n, long phase = 0)
{
    return sineTable()[static_cast<std::size_t>((k * n + phase) % N)];
}

double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Weight of the chord that holds from `start` for `length` seconds, fading in and out over
// `fade` seconds centred on its borders, measured around the loop. Neighbouring chords'
// sin^2/cos^2 fades add up to one.
double chordWeight(double t, double start, double length, double fade)
{
    const double d = std::fmod(t - (start - fade / 2.0) + 2.0 * L, L);
    auto rise = [](double x) { return std::pow(std::sin(x * M_PI / 2.0), 2.0); };
    if (d < fade)
        return rise(d / fade);
    if (d < length)
        return 1.0;
    if (d < length + fade)
        return rise(1.0 - (d - length) / fade);
    return 0.0;
}

struct Chord {
    std::array<int, 5> notes; // semitones from A4
};

// Am9, Fmaj9, Cmaj9, G6: eight seconds each.
const std::array<Chord, 4> progression{{
    {{-24, -21, -17, -14, -10}},
    {{-28, -24, -21, -17, -14}},
    {{-21, -17, -14, -10, -7}},
    {{-26, -19, -14, -10, -5}},
}};

struct Bell {
    double time;
    int semitone;
    double velocity;
};

// A sparse motif over the chords, mostly from the A minor pentatonic scale.
const std::array<Bell, 16> motif{{
    {1.0, 7, 0.8}, {2.0, 10, 0.6}, {3.0, 12, 0.7}, {5.0, 7, 0.5},
    {9.0, 12, 0.8}, {10.0, 10, 0.6}, {11.0, 7, 0.7}, {13.5, 3, 0.5},
    {17.0, 10, 0.8}, {18.0, 7, 0.6}, {19.0, 5, 0.7}, {21.0, 7, 0.5},
    {25.0, 5, 0.8}, {26.0, 2, 0.6}, {27.0, -2, 0.7}, {29.5, 7, 0.45},
}};

} // namespace

void Music::addPads(std::vector<double>& mix)
{
    const double chordSeconds = L / static_cast<double>(progression.size());
    for (std::size_t c = 0; c < progression.size(); ++c) {
        std::vector<double> weight(N);
        for (long n = 0; n < N; ++n)
            weight[n] = chordWeight(static_cast<double>(n) / sampleRate, static_cast<double>(c) * chordSeconds, chordSeconds, 2.5);
        for (std::size_t v = 0; v < progression[c].notes.size(); ++v) {
            const double f = note(progression[c].notes[v]);
            const double voiceGain = v == 0 ? 0.9 : 0.55;
            for (int h = 1; h <= 6; ++h) {
                const double gain = voiceGain / std::pow(h, 1.6);
                // Two copies a few cycles per loop apart beat slowly, which gives the pad its
                // movement; the tremolo periods (32, 16 or 8 s) divide the loop.
                const long k = cycles(f * h);
                const long detune = 2 + static_cast<long>((v + h) % 3);
                const long tremolo = 1L << ((v + static_cast<std::size_t>(h)) % 3);
                const long phase = static_cast<long>((c * 7 + v * 3 + static_cast<std::size_t>(h)) * 131071 % N);
                for (long n = 0; n < N; ++n) {
                    if (weight[n] == 0.0)
                        continue;
                    const double level = 1.0 + 0.3 * sineAt(tremolo, n, phase);
                    mix[n] += weight[n] * gain * level * 0.5 * (sineAt(k, n) + sineAt(k + detune, n, phase));
                }
            }
        }
    }
}

// Bell notes decay over several seconds; each is added around the loop, so a tail that runs past
// the end continues at the start. A slow taper ends every note at exactly zero.
void Music::addBells(std::vector<double>& mix)
{
    const std::array<double, 5> ratio{1.0, 2.0, 2.76, 5.40, 8.93};
    const std::array<double, 5> level{1.0, 0.30, 0.40, 0.16, 0.08};
    const std::array<double, 5> decay{3.0, 1.8, 1.1, 0.55, 0.3};
    const long length = 10L * sampleRate, attack = sampleRate / 200, taper = 2L * sampleRate;
    // A soft echo at three-quarters and one and a half seconds, a light ping across the pads.
    const std::array<std::pair<double, double>, 3> echoes{{{0.0, 1.0}, {0.75, 0.35}, {1.5, 0.15}}};
    for (const Bell& b : motif)
        for (const auto& [delay, echoGain] : echoes) {
            const long start = std::lround((b.time + delay) * sampleRate);
            for (std::size_t p = 0; p < ratio.size(); ++p) {
                const long k = cycles(note(b.semitone) * ratio[p]);
                for (long i = 0; i < length; ++i) {
                    const double t = static_cast<double>(i) / sampleRate;
                    double env = std::exp(-t / decay[p]);
                    if (i < attack)
                        env *= std::pow(std::sin(M_PI / 2.0 * static_cast<double>(i) / attack), 2.0);
                    if (i > length - taper)
                        env *= std::pow(std::cos(M_PI / 2.0 * static_cast<double>(i - (length - taper)) / taper), 2.0);
                    const long n = (start + i) % N;
                    mix[n] += 0.22 * b.velocity * echoGain * level[p] * env * sineAt(k, n);
                }
            }
        }
}

// A soft wash of filtered noise that swells and ebbs every eight seconds, like distant surf.
// The low-pass runs round the loop twice so that its state at the start is the one the end
// leaves behind.
void Music::addSwell(std::vector<double>& mix)
{
    std::mt19937 random(20261220u); // its sequence is fixed by the standard
    std::vector<double> noise(N);
    for (double& v : noise)
        v = static_cast<double>(random()) / 4294967295.0 * 2.0 - 1.0;
    double a = 0.0, b = 0.0;
    const double pole = 0.985;
    for (int pass = 0; pass < 2; ++pass)
        for (long n = 0; n < N; ++n) {
            a = pole * a + (1.0 - pole) * noise[n];
            b = pole * b + (1.0 - pole) * a;
            if (pass == 1) {
                const double swell = std::pow(0.5 - 0.5 * sineAt(4, n, N / 4 * 3), 2.0);
                mix[n] += 1.2 * b * (0.25 + swell);
            }
        }
}

// A small Schroeder reverb (parallel combs, then all-passes). Feeding the loop through each
// filter twice and keeping the second pass gives its steady state for a loop that repeats for
// ever, so the reverb tail of the end sounds at the start as well.
void Music::addReverb(std::vector<double>& mix)
{
    auto circular = [](const std::vector<double>& in, long delay, auto&& step) {
        std::vector<double> out(N), line(static_cast<std::size_t>(delay), 0.0);
        long pos = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (long n = 0; n < N; ++n) {
                double& slot = line[static_cast<std::size_t>(pos)];
                out[n] = step(in[n], slot);
                pos = (pos + 1) % delay;
            }
        return out;
    };
    std::vector<double> wet(N, 0.0);
    for (const auto& [delay, feedback] : std::array<std::pair<long, double>, 4>{{{2203, 0.86}, {2399, 0.85}, {2617, 0.84}, {2851, 0.83}}}) {
        const std::vector<double> comb = circular(mix, delay, [fb = feedback](double x, double& slot) {
            const double y = slot;
            slot = x + fb * y;
            return y;
        });
        for (long n = 0; n < N; ++n)
            wet[n] += 0.25 * comb[n];
    }
    for (long delay : {347L, 113L}) {
        wet = circular(wet, delay, [](double x, double& slot) {
            const double delayed = slot;
            const double v = x + 0.5 * delayed;
            slot = v;
            return delayed - 0.5 * v;
        });
    }
    for (long n = 0; n < N; ++n)
        mix[n] = 0.75 * mix[n] + 0.35 * wet[n];
}

std::vector<float> Music::render()
{
    std::vector<double> mix(N, 0.0);
    addPads(mix);
    addBells(mix);
    addSwell(mix);
    addReverb(mix);
    double peak = 0.0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    const double gain = peak > 0.0 ? 0.25 / peak : 0.0; // -12 dBFS
    std::vector<float> out(N);
    for (long n = 0; n < N; ++n)
        out[n] = static_cast<float>(mix[n] * gain);
    return out;
}

void Music::generate(const std::filesystem::path& assetsDir)
{
    const std::vector<float> samples = render();
    std::vector<short> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<short>(std::lround(samples[i] * 32767.0f));

    const std::filesystem::path path = assetsDir / "Sombrivale.wav";
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    const sf_count_t written = sf_write_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(file);
    if (written != static_cast<sf_count_t>(pcm.size()))
        throw std::runtime_error("short write to " + path.string());
}
