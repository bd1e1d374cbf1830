#pragma once

#include "water/Drop.h"

#include <cmath>
#include <string>
#include <vector>

// The cycle of drops read from "assets/drops.txt", advanced on simulation time. Kept apart
// from the GPU passes so it can be driven without a context.
class DropSchedule {
public:
    // What a schedule may hold. The drops of a step are stamped in one pass, at about 5 us a
    // drop on a software renderer (three cores), so even all of them falling together add about
    // 5 ms to that step. A radius of 1 already covers the grid from its centre. A bump a
    // quarter of the surface's width high is far beyond any wave that looks like water (ours
    // are 0.004 to 0.015) and keeps the heights far from float overflow. A period beyond an
    // hour would blur the float cycle clock.
    static constexpr int maxDrops = 1024;
    static constexpr float maxPeriod = 3600.0f;
    static constexpr float maxRadius = 1.0f;
    static constexpr float maxStrength = 0.25f;

    std::vector<Drop> drops;
    int nextDrop = 0;
    float dropTime = 0.0f;
    float period = 0.0f;

    // Reads "count period" then count times "time x y radius strength". A file that cannot be
    // read, ends early, holds a token that is not a number, gives a period <= 0 or a number
    // beyond the limits above keeps the previous drops and period and prints one line saying
    // so. The clock and the position in the list are never touched. Returns true when the file
    // was taken.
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
