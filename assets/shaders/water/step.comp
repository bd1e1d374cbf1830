#version 450 core
// Water state, one texel per surface mesh vertex (texel (i, j) = texture coordinate (i, j) / size):
//   r = height offset from the rest surface, in mesh units
//   g = vertical velocity of r, in mesh units per second
//   b = x of the unit surface normal
//   a = z of the unit surface normal (y = sqrt(1 - b*b - a*a))
// One step of the waves and the normals of its new heights, in one pass: update.comp holds the
// wave update and normal.comp the normals; they are compiled on their own and linked into this
// program, which reads the state, keeps every height and velocity within its bounds and writes
// the result. Built twice: as it stands for the steps in which no drop falls, and with
// WATER_DROPS defined for those with drops, which it adds to every height it reads, as the drop
// pass (drop.comp) would have stamped them before, so that such a step is one pass as well.
// Only the steps with drops pay for the drop code.
//
// Every pass over the grid costs the software rasteriser a fixed price besides its work, so the
// wave update and the normals share one. Each invocation writes a 2 x 2 block: the normals of
// the block need the new heights around it, and those the heights two texels around it, which
// each invocation gathers again for itself, four texels a fetch. Fetches are cheap next to the
// writes; the rasteriser runs both sides of every branch, and memory shared between lanes
// would need a barrier and loads one lane at a time.
#include "../common/water_state.glsl"

// 8 x 8 invocations, 16 x 16 texels a work group. The owner reads the group size back from the
// program and dispatches enough groups of 2 x 2 blocks to cover the grid.
layout(local_size_x = 8, local_size_y = 8) in;

layout(binding = 0) uniform sampler2D stateIn;
layout(rgba32f, binding = 1) writeonly uniform image2D stateOut;

// False: no wave update, only the normals of the heights as they are (heights and velocities
// are kept).
uniform bool waves;

#ifdef WATER_DROPS
// The drops of the step by work group. Group g (g = row * columns + column) has texels 2g, with
// the first entry of its run and the run's length in x and y, and 2g + 1, with the texels its
// drops may reach (lowest column and row, highest column and row). Each entry is a drop (xy =
// centre, z = radius, w = strength), a group's in list order: every drop that reaches its
// texels or the two around them that it reads. A buffer texture: the rasteriser fetches texels
// for all lanes at once but loads from storage buffers lane by lane.
layout(binding = 2) uniform samplerBuffer drops;
#endif

// update.comp
float waterVelocity(float height, float velocity, float right, float left, float front, float back);
float waterHeight(float height, float velocity);
// normal.comp
vec2 waterNormalXZ(float left, float right, float back, float front, vec2 span);

ivec2 size;
ivec2 origin; // the block's first texel

// One channel of the 2 x 2 texels from `origin` + (x, y) to `origin` + (x + 1, y + 1), as
// textureGather orders them: (x, y + 1), (x + 1, y + 1), (x + 1, y), (x, y). The sampler
// clamps to the edge, so a texel beyond a wall is the texel at the wall and the walls reflect.
vec4 heightsAt(int x, int y)
{
    return textureGather(stateIn, (vec2(origin + ivec2(x, y)) + 1.0) / vec2(size), 0);
}
vec4 velocitiesAt(int x, int y)
{
    return textureGather(stateIn, (vec2(origin + ivec2(x, y)) + 1.0) / vec2(size), 1);
}

#ifdef WATER_DROPS
// The 24 heights that the new states below read, from `origin`: the 4 x 4 texels from (-1, -1)
// around the block, and the two beyond each of its sides.
const ivec2 readOffsets[24] = ivec2[](
    ivec2(0, -2), ivec2(1, -2),
    ivec2(-1, -1), ivec2(0, -1), ivec2(1, -1), ivec2(2, -1),
    ivec2(-2, 0), ivec2(-1, 0), ivec2(0, 0), ivec2(1, 0), ivec2(2, 0), ivec2(3, 0),
    ivec2(-2, 1), ivec2(-1, 1), ivec2(0, 1), ivec2(1, 1), ivec2(2, 1), ivec2(3, 1),
    ivec2(-1, 2), ivec2(0, 2), ivec2(1, 2), ivec2(2, 2),
    ivec2(0, 3), ivec2(1, 3));
// Those heights, in that order from read0.x, while the drops are added.
vec4 read0, read1, read2, read3, read4, read5;

// Moves every height of read0 to read5 one place down, `last` into the last place: 24 turns
// bring each back where it was. The drops are added in a loop over the heights, each turn
// changing the first: llvmpipe runs both sides of every branch and a loop's body at least once
// even where no lane enters it, so lanes far from every drop pay for one height, not 24.
void turn(float last)
{
    read0 = vec4(read0.yzw, read1.x);
    read1 = vec4(read1.yzw, read2.x);
    read2 = vec4(read2.yzw, read3.x);
    read3 = vec4(read3.yzw, read4.x);
    read4 = vec4(read4.yzw, read5.x);
    read5 = vec4(read5.yzw, last);
}

// The texel's place as the drop pass sees it; beyond a wall the gather read the texel at the
// wall, so that one's.
vec2 dropPosition(ivec2 texel)
{
    return vec2(clamp(texel, ivec2(0), size - 1)) / vec2(size);
}
#endif

// The new height and velocity of a texel from its state and its neighbours' heights.
vec2 wave(vec2 here, float right, float left, float front, float back)
{
    if (!waves)
        return here;
    float velocity = waterBounded(waterVelocity(here.r, here.g, right, left, front, back), MAX_WATER_VELOCITY);
    // Semi-implicit: the new velocity moves the height.
    return vec2(waterBounded(waterHeight(here.r, velocity), MAX_WATER_HEIGHT), velocity);
}

// Writes texel `origin` + (x, y): its new state and the normal of the new heights `here` and
// around it (left, right, back, front).
void write(int x, int y, vec2 here, float left, float right, float back, float front)
{
    ivec2 texel = origin + ivec2(x, y);
    // At the walls the neighbour is the texel itself, so divide by the distance actually spanned.
    ivec2 low = max(texel - 1, ivec2(0));
    ivec2 high = min(texel + 1, size - 1);
    left = low.x < texel.x ? left : here.r;
    right = high.x > texel.x ? right : here.r;
    back = low.y < texel.y ? back : here.r;
    front = high.y > texel.y ? front : here.r;
    vec2 normal = waterNormalXZ(left, right, back, front, vec2(high - low) / vec2(size));
    if (all(lessThan(texel, size)))
        imageStore(stateOut, texel, vec4(here, normal));
}

void main()
{
    size = textureSize(stateIn, 0);
    origin = 2 * ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(origin, size)))
        return;

    // hX_Y: the heights of the 2 x 2 texels from origin + (X, Y) (m for minus), in gather
    // order; vX_Y: their velocities, where the new states below need them.
    vec4 hm2_m2 = heightsAt(-2, -2);
    vec4 h0_m2 = heightsAt(0, -2);
    vec4 h2_m2 = heightsAt(2, -2);
    vec4 hm2_0 = heightsAt(-2, 0);
    vec4 h0_0 = heightsAt(0, 0);
    vec4 h2_0 = heightsAt(2, 0);
    vec4 hm2_2 = heightsAt(-2, 2);
    vec4 h0_2 = heightsAt(0, 2);
    vec4 h2_2 = heightsAt(2, 2);
#ifdef WATER_DROPS
    // The group's drops, in list order, each added to the heights in that order, and each
    // height bounded after them all: the sums and bounds of the drop pass.
    int group = 2 * int(gl_WorkGroupID.y * gl_NumWorkGroups.x + gl_WorkGroupID.x);
    vec4 run = texelFetch(drops, group);
    vec4 area = texelFetch(drops, group + 1);
    read0 = vec4(h0_m2.w, h0_m2.z, hm2_m2.y, h0_m2.x);
    read1 = vec4(h0_m2.y, h2_m2.x, hm2_0.w, hm2_0.z);
    read2 = vec4(h0_0.w, h0_0.z, h2_0.w, h2_0.z);
    read3 = vec4(hm2_0.x, hm2_0.y, h0_0.x, h0_0.y);
    read4 = vec4(h2_0.x, h2_0.y, hm2_2.z, h0_2.w);
    read5 = vec4(h0_2.z, h2_2.w, h0_2.x, h0_2.y);
    // Lanes whose heights no drop of the group reaches skip the loop; a row of lanes that all do
    // runs it once, idle. The reads beyond a wall are texels at the wall, inside these bounds.
    bool reached = all(lessThanEqual(area.xy, vec2(origin + 3))) && all(greaterThanEqual(area.zw, vec2(origin - 2)));
    int pairs = reached ? 24 * int(run.y) : 0;
    for (int j = 0; j < pairs; ++j) {
        int i = j % 24;
        float h = waterDropped(read0.x, dropPosition(origin + readOffsets[i]), texelFetch(drops, int(run.x) + j / 24));
        // After its last drop.
        turn(j < pairs - 24 ? h : waterBounded(h, MAX_WATER_HEIGHT));
    }
    h0_m2.w = read0.x;
    h0_m2.z = read0.y;
    hm2_m2.y = read0.z;
    h0_m2.x = read0.w;
    h0_m2.y = read1.x;
    h2_m2.x = read1.y;
    hm2_0.w = read1.z;
    hm2_0.z = read1.w;
    h0_0.w = read2.x;
    h0_0.z = read2.y;
    h2_0.w = read2.z;
    h2_0.z = read2.w;
    hm2_0.x = read3.x;
    hm2_0.y = read3.y;
    h0_0.x = read3.z;
    h0_0.y = read3.w;
    h2_0.x = read4.x;
    h2_0.y = read4.y;
    hm2_2.z = read4.z;
    h0_2.w = read4.w;
    h0_2.z = read5.x;
    h2_2.w = read5.y;
    h0_2.x = read5.z;
    h0_2.y = read5.w;
#endif
    vec4 vm1_m1 = velocitiesAt(-1, -1);
    vec4 v1_m1 = velocitiesAt(1, -1);
    vec4 vm1_1 = velocitiesAt(-1, 1);
    vec4 v1_1 = velocitiesAt(1, 1);
    // uX_Y: the new height and velocity of texel origin + (X, Y), for the block and its four
    // neighbours along each side.
    vec2 u0_m1 = wave(vec2(h0_m2.x, vm1_m1.z), h0_m2.y, hm2_m2.y, h0_0.w, h0_m2.w);
    vec2 u1_m1 = wave(vec2(h0_m2.y, v1_m1.w), h2_m2.x, h0_m2.x, h0_0.z, h0_m2.z);
    vec2 um1_0 = wave(vec2(hm2_0.z, vm1_m1.x), h0_0.w, hm2_0.w, hm2_0.y, hm2_m2.y);
    vec2 u0_0 = wave(vec2(h0_0.w, vm1_m1.y), h0_0.z, hm2_0.z, h0_0.x, h0_m2.x);
    vec2 u1_0 = wave(vec2(h0_0.z, v1_m1.x), h2_0.w, h0_0.w, h0_0.y, h0_m2.y);
    vec2 u2_0 = wave(vec2(h2_0.w, v1_m1.y), h2_0.z, h0_0.z, h2_0.x, h2_m2.x);
    vec2 um1_1 = wave(vec2(hm2_0.y, vm1_1.w), h0_0.x, hm2_0.x, hm2_2.z, hm2_0.z);
    vec2 u0_1 = wave(vec2(h0_0.x, vm1_1.z), h0_0.y, hm2_0.y, h0_2.w, h0_0.w);
    vec2 u1_1 = wave(vec2(h0_0.y, v1_1.w), h2_0.x, h0_0.x, h0_2.z, h0_0.z);
    vec2 u2_1 = wave(vec2(h2_0.x, v1_1.z), h2_0.y, h0_0.y, h2_2.w, h2_0.w);
    vec2 u0_2 = wave(vec2(h0_2.w, vm1_1.y), h0_2.z, hm2_2.z, h0_2.x, h0_0.x);
    vec2 u1_2 = wave(vec2(h0_2.z, v1_1.x), h2_2.w, h0_2.w, h0_2.y, h0_0.y);
    write(0, 0, u0_0, um1_0.r, u1_0.r, u0_m1.r, u0_1.r);
    write(1, 0, u1_0, u0_0.r, u2_0.r, u1_m1.r, u1_1.r);
    write(0, 1, u0_1, um1_1.r, u1_1.r, u0_0.r, u0_2.r);
    write(1, 1, u1_1, u0_1.r, u2_1.r, u1_0.r, u1_2.r);
}
