#version 450 core
// Water state, one texel per surface mesh vertex (texel (i, j) = texture coordinate (i, j) / size):
//   r = height offset from the rest surface, in mesh units
//   g = vertical velocity of r, in mesh units per second
//   b = x of the unit surface normal
//   a = z of the unit surface normal (y = sqrt(1 - b*b - a*a))
// One step of the waves and the normals of its new heights, in one pass: update.comp holds the
// wave update and normal.comp the normals; they are compiled on their own and linked into this
// program, which reads the state, keeps every height and velocity within its bounds and writes
// the result. (The drops of a step are stamped before, by drop.comp.)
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
