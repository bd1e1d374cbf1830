#version 450 core
// Caustics, last pass: one rectangle over "region" (x and y from, x and y to, in [-1, 1]; no
// vertex buffer is read), so that caustics.frag writes each of its texels once. Light lands
// only in the pool, which covers part of the target.
uniform vec4 region;

void main()
{
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4(mix(region.xy, region.zw, corner), 0.0, 1.0);
}
