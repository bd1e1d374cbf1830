#pragma once

#include <cstdint>

// A tiny linear congruential generator of our own, so fish placement and the shark's wander
// are the same on every platform and standard library. Yields uniform integers in [0, max].
class Random {
public:
    static constexpr int max = 32767;

    explicit Random(std::uint32_t seed = 1) : state(seed) {}

    int next()
    {
        state = state * 1103515245u + 12345u;
        // The low bits of an LCG are weak; take fifteen from the top half.
        return static_cast<int>((state >> 16) & 0x7fffu);
    }

private:
    std::uint32_t state;
};
