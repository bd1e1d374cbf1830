#pragma once

#include "water/Drop.h"

#include <cmath>
#include <string>
#include <vector>

// The cycle of drops read from "assets/drops.txt", advanced on simulation time. Kept apart
// from the GPU passes so it can be driven without a context.
class DropSchedule {
public:
    std::vector<Drop> drops;
    int nextDrop = 0;
    float dropTime = 0.0f;
    float period = 0.0f;

    // Reads "count period" then count times "time x y radius strength". A file that cannot be
    // opened, ends early, holds a token that is not a number or gives a period <= 0 keeps the
    // previous drops and period and prints one line saying so. The clock and the position in
    // the list are never touched. Returns true when the file was taken.
    bool load(const std::string& path);

    // Advances the clock by one step and calls fire(drop) for every drop that falls due, in
    // list order.
    template <typename Fire> void advance(float step, Fire&& fire)
    {
        dropTime += step;
        // A period <= 0 is never accepted by load, but the schedule starts with none read:
        // fmodf by 0 would make the clock NaN for ever.
        if (period > 0.0f && dropTime > period) {
            nextDrop = 0;
            dropTime = std::fmod(dropTime, period);
        }
        while (nextDrop < static_cast<int>(drops.size()) && dropTime > drops[nextDrop].time) {
            fire(drops[nextDrop]);
            ++nextDrop;
        }
    }
};
