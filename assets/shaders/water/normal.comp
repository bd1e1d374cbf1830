#version 450 core
// Water state, one texel per surface mesh vertex (texel (i, j) = texture coordinate (i, j) / size):
//   r = height offset from the rest surface, in mesh units
//   g = vertical velocity of r, in mesh units per second
//   b = x of the unit surface normal
//   a = z of the unit surface normal (y = sqrt(1 - b*b - a*a))
// Derives the normals from the heights by central differences; height and velocity are copied.
// 16 x 16 texels a work group: the rasteriser runs a group's invocations together in SIMD
// lanes, so one texel per group would pay a group's overhead 65 536 times. The owner reads the
// size back from the program and dispatches enough groups to cover the grid.
layout(local_size_x = 16, local_size_y = 16) in;

layout(rgba32f, binding = 0) readonly uniform image2D stateIn;
layout(rgba32f, binding = 1) writeonly uniform image2D stateOut;

void main()
{
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(stateIn);
    if (any(greaterThanEqual(texel, size)))
        return;

    // At the walls the neighbour is clamped, so divide by the distance actually spanned.
    ivec2 left = max(texel - ivec2(1, 0), ivec2(0));
    ivec2 right = min(texel + ivec2(1, 0), size - 1);
    ivec2 back = max(texel - ivec2(0, 1), ivec2(0));
    ivec2 front = min(texel + ivec2(0, 1), size - 1);
    // Texel i sits at mesh x = i / width and texel j at mesh z = j / height; the heights are in
    // the same mesh units, so these are the true slopes of the surface.
    float dhdx = (imageLoad(stateIn, right).r - imageLoad(stateIn, left).r) / (float(right.x - left.x) / size.x);
    float dhdz = (imageLoad(stateIn, front).r - imageLoad(stateIn, back).r) / (float(front.y - back.y) / size.y);
    vec3 normal = normalize(vec3(-dhdx, 1.0, -dhdz));

    vec4 state = imageLoad(stateIn, texel);
    imageStore(stateOut, texel, vec4(state.r, state.g, normal.x, normal.z));
}
