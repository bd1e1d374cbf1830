#version 450 core
// A plain lit program for skinned models (kept buildable; the frame does not draw with it).
#include "common/model_vertex.glsl"
#include "common/lit_vertex.glsl"

void main()
{
    emitLitVertex();
}
