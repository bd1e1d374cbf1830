#version 450 core
// The wave update of the water step (linked into step.comp, which reads the state, keeps every
// value it returns within its bounds and writes the result): one fixed step of 1/60 s of a
// damped wave equation on the grid.

const float DT = 1.0 / 60.0;
// Stiffness per step, (omega * DT)^2 for this discrete Laplacian. The scheme is stable up to 2
// (the Laplacian of neighbour average minus centre reaches -2 on a checkerboard); 1.5 keeps a
// margin and moves ripples about 37 texels a second, across the pool in about seven seconds.
const float STIFFNESS = 1.5;
// Velocity loss per step: 0.998^600 leaves about 30 % of a ripple after ten seconds, so the
// rings of several drops and their echoes off the walls cross into a web of caustics.
const float DAMPING = 0.998;
// Height loss per step: drops add water, and without a small leak the mean level would creep up
// over a long run. 0.999 per step gives a time constant of about 17 seconds.
const float LEVEL_DECAY = 0.999;

// The new velocity of a texel from its height and velocity and its four neighbours' heights
// (clamped at the walls by the step, so the walls reflect instead of wrapping or draining).
float waterVelocity(float height, float velocity, float right, float left, float front, float back)
{
    float average = 0.25 * (right + left + front + back);
    return (velocity + (average - height) * (STIFFNESS / DT)) * DAMPING;
}

// The new height from the old one and the new velocity: semi-implicit, which is what keeps the
// scheme stable.
float waterHeight(float height, float velocity)
{
    return (height + velocity * DT) * LEVEL_DECAY;
}
