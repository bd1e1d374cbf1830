#pragma once

// Turns frame times into a whole number of fixed simulation steps, carrying the rest.
class StepAccumulator {
public:
    float timeStep = 1.0f / 60.0f;
    float accumulator = 0.0f;
    // A frame longer than this (a stall, a debugger, a machine far too busy) catches up this much
    // and lets the rest go. Catching up everything would make the next frame longer still
    // whenever a step costs more than it simulates, and the program would slowly freeze.
    float maxCatchUp = 1.0f;

    // Adds dt and returns how many steps are due. The comparison is strict: an accumulator of
    // exactly one step waits for the next frame, so afterwards 0 < accumulator <= timeStep
    // whenever a step ran.
    int add(float dt)
    {
        accumulator += dt;
        if (accumulator > maxCatchUp)
            accumulator = maxCatchUp;
        int steps = 0;
        while (accumulator > timeStep) {
            accumulator -= timeStep;
            ++steps;
        }
        return steps;
    }
};
