#version 450 core
// Water state, one texel per surface mesh vertex (texel (i, j) = texture coordinate (i, j) / size):
//   r = height offset from the rest surface, in mesh units
//   g = vertical velocity of r, in mesh units per second
//   b = x of the unit surface normal
//   a = z of the unit surface normal (y = sqrt(1 - b*b - a*a))
// Stamps every drop that falls in one step, in list order: each a smooth cosine bump of height
// `strength` at `center`, falling to 0 at `radius` (both in texture coordinates). Velocity and
// normals are carried over unchanged.
#include "../common/water_state.glsl"

// 16 x 16 texels a work group: the rasteriser runs a group's invocations together in SIMD
// lanes, so one texel per group would pay a group's overhead 65 536 times. The owner reads the
// size back from the program and dispatches enough groups to cover the grid.
layout(local_size_x = 16, local_size_y = 16) in;

layout(rgba32f, binding = 0) readonly uniform image2D stateIn;
layout(rgba32f, binding = 1) writeonly uniform image2D stateOut;

// All drops of a step go in one pass, so a script with thousands of drops costs one dispatch a
// step, not one each. The owner sorts them into the work groups whose texels they reach, so a
// group walks only its own: per drop, xy = center, z = radius, w = strength.
layout(std430, binding = 0) readonly buffer Drops
{
    vec4 drops[];
};
// Per work group, row by row: x = its first entry in `drops`, y = how many.
layout(std430, binding = 1) readonly buffer Tiles
{
    uvec2 tiles[];
};

const float PI = 3.14159265;

void main()
{
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(stateIn);
    if (any(greaterThanEqual(texel, size)))
        return;

    vec4 state = imageLoad(stateIn, texel);
    vec2 position = vec2(texel) / vec2(size);
    uvec2 tile = tiles[gl_WorkGroupID.y * gl_NumWorkGroups.x + gl_WorkGroupID.x];
    for (uint k = tile.x; k < tile.x + tile.y; ++k) {
        vec4 drop = drops[k];
        float d = distance(position, drop.xy);
        // Strict, so a radius of 0 touches nothing and never divides by zero.
        if (d < drop.z)
            state.r += drop.w * 0.5 * (1.0 + cos(PI * d / drop.z));
    }
    state.r = waterBounded(state.r, MAX_WATER_HEIGHT);
    imageStore(stateOut, texel, state);
}
