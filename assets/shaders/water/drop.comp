#version 450 core
// Water state, one texel per surface mesh vertex (texel (i, j) = texture coordinate (i, j) / size):
//   r = height offset from the rest surface, in mesh units
//   g = vertical velocity of r, in mesh units per second
//   b = x of the unit surface normal
//   a = z of the unit surface normal (y = sqrt(1 - b*b - a*a))
// Stamps every drop that falls in one step, in list order: each a smooth cosine bump of height
// `strength` at `center`, falling to 0 at `radius` (both in texture coordinates). Velocity and
// normals are carried over unchanged. In place: each texel is read and written by its own
// invocation alone, and the groups no drop reaches are not run at all.
#include "../common/water_state.glsl"

// 16 x 16 texels a work group: the rasteriser runs a group's invocations together in SIMD
// lanes, so one texel per group would pay a group's overhead 65 536 times. The owner reads the
// size back from the program and sorts the drops into groups of that size.
layout(local_size_x = 16, local_size_y = 16) in;

layout(rgba32f, binding = 0) uniform image2D state;

// All drops of a step go in one pass, so a script with thousands of drops costs one dispatch a
// step, not one each. The owner sorts them into the work groups whose texels they reach, so a
// group walks only its own: per drop, xy = center, z = radius, w = strength. A buffer texture:
// the rasteriser fetches texels for all lanes at once but loads from storage buffers lane by lane.
layout(binding = 1) uniform samplerBuffer drops;
// One per work group run, for the groups some drop reaches: xy = the group's column and row,
// z = its first entry in `drops`, w = how many.
layout(std430, binding = 1) readonly buffer Groups
{
    uvec4 groups[];
};

void main()
{
    uvec4 group = groups[gl_WorkGroupID.x];
    ivec2 texel = ivec2(group.xy * gl_WorkGroupSize.xy + gl_LocalInvocationID.xy);
    ivec2 size = imageSize(state);
    if (any(greaterThanEqual(texel, size)))
        return;

    vec4 here = imageLoad(state, texel);
    vec2 position = vec2(texel) / vec2(size);
    for (uint k = group.z; k < group.z + group.w; ++k)
        here.r = waterDropped(here.r, position, texelFetch(drops, int(k)));
    here.r = waterBounded(here.r, MAX_WATER_HEIGHT);
    imageStore(state, texel, here);
}
