#version 450 core
// Caustics, last pass: one triangle over the whole target (no vertex buffer is read), so that
// caustics.frag writes every texel once.
void main()
{
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
