#version 450 core
// The normals of the water step (linked into step.comp, which reads the new heights and writes
// the result): central differences of the heights.

// The x and z of the unit normal from the heights left and right (-x, +x) and back and front
// (-z, +z) of a texel, `span` apart in mesh units along x and z. Texel i sits at mesh x =
// i / width and texel j at mesh z = j / height, and the heights are in the same mesh units, so
// these are the true slopes of the surface.
vec2 waterNormalXZ(float left, float right, float back, float front, vec2 span)
{
    float dhdx = (right - left) / span.x;
    float dhdz = (front - back) / span.y;
    vec3 normal = normalize(vec3(-dhdx, 1.0, -dhdz));
    return normal.xz;
}
