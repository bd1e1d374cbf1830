#version 450 core
// Water state, one texel per surface mesh vertex (texel (i, j) = texture coordinate (i, j) / size):
//   r = height offset from the rest surface, in mesh units
//   g = vertical velocity of r, in mesh units per second
//   b = x of the unit surface normal
//   a = z of the unit surface normal (y = sqrt(1 - b*b - a*a))
// Advances the waves by one fixed step of 1/60 s: a damped wave equation on the grid. Normals
// are carried over; the normal pass renews them after the last step of a frame.
#include "../common/water_state.glsl"
// 16 x 16 texels a work group: the rasteriser runs a group's invocations together in SIMD
// lanes, so one texel per group would pay a group's overhead 65 536 times. The owner reads the
// size back from the program and dispatches enough groups to cover the grid.
layout(local_size_x = 16, local_size_y = 16) in;

layout(rgba32f, binding = 0) readonly uniform image2D stateIn;
layout(rgba32f, binding = 1) writeonly uniform image2D stateOut;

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

float heightAt(ivec2 texel, ivec2 size)
{
    // Clamped neighbours make the pool walls reflect instead of wrapping or draining.
    return imageLoad(stateIn, clamp(texel, ivec2(0), size - 1)).r;
}

void main()
{
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(stateIn);
    if (any(greaterThanEqual(texel, size)))
        return;

    vec4 state = imageLoad(stateIn, texel);
    float average = 0.25 * (heightAt(texel + ivec2(1, 0), size) + heightAt(texel - ivec2(1, 0), size) +
                            heightAt(texel + ivec2(0, 1), size) + heightAt(texel - ivec2(0, 1), size));
    float velocity = waterBounded((state.g + (average - state.r) * (STIFFNESS / DT)) * DAMPING, MAX_WATER_VELOCITY);
    // Semi-implicit: the new velocity moves the height, which is what keeps the scheme stable.
    float height = waterBounded((state.r + velocity * DT) * LEVEL_DECAY, MAX_WATER_HEIGHT);
    imageStore(stateOut, texel, vec4(height, velocity, state.b, state.a));
}
