#version 450 core
// Point-light shadow cube: vertices go to world space; the geometry stage projects each
// triangle onto the six faces.
#include "common/model_vertex.glsl"

void main()
{
    gl_Position = vertexToWorld() * vec4(aPos, 1.0);
}
