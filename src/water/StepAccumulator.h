#pragma once

// Turns frame times into a whole number of fixed simulation steps, carrying the rest.
class StepAccumulator {
public:
    float timeStep = 1.0f / 60.0f;
    float accumulator = 0.0f;

    // Adds dt and returns how many steps are due. The comparison is strict: an accumulator of
    // exactly one step waits for the next frame, so afterwards 0 < accumulator <= timeStep
    // whenever a step ran.
    int add(float dt)
    {
        accumulator += dt;
        int steps = 0;
        while (accumulator > timeStep) {
            accumulator -= timeStep;
            ++steps;
        }
        return steps;
    }
};
