#version 450 core
// Water state, one texel per surface mesh vertex (texel (i, j) = texture coordinate (i, j) / size):
//   r = height offset from the rest surface, in mesh units
//   g = vertical velocity of r, in mesh units per second
//   b = x of the unit surface normal
//   a = z of the unit surface normal (y = sqrt(1 - b*b - a*a))
// Stamps one drop: a smooth cosine bump of height `strength` at `center`, falling to 0 at `radius`
// (both in texture coordinates). Velocity and normals are carried over unchanged.
// 16 x 16 texels a work group: the rasteriser runs a group's invocations together in SIMD
// lanes, so one texel per group would pay a group's overhead 65 536 times. The owner reads the
// size back from the program and dispatches enough groups to cover the grid.
layout(local_size_x = 16, local_size_y = 16) in;

layout(rgba32f, binding = 0) readonly uniform image2D stateIn;
layout(rgba32f, binding = 1) writeonly uniform image2D stateOut;

uniform vec2 center;
uniform float radius;
uniform float strength;

const float PI = 3.14159265;

void main()
{
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(stateIn);
    if (any(greaterThanEqual(texel, size)))
        return;

    vec4 state = imageLoad(stateIn, texel);
    float d = distance(vec2(texel) / vec2(size), center);
    // Strict, so a radius of 0 touches nothing and never divides by zero.
    if (d < radius)
        state.r += strength * 0.5 * (1.0 + cos(PI * d / radius));
    imageStore(stateOut, texel, state);
}
