#version 450 core
// Caustics, last pass: one rectangle over the texels "region" gives (x and y from, x and y to,
// exclusive; no vertex buffer is read), so that caustics.frag writes each of them once. Light
// lands only in the pool, which covers part of the target.
uniform ivec4 region;
uniform int targetSize;

void main()
{
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    vec2 texel = mix(vec2(region.xy), vec2(region.zw), corner);
    gl_Position = vec4(texel / float(targetSize) * 2.0 - 1.0, 0.0, 1.0);
}
