#version 450 core
// Scene geometry pass: model vertices (skinned when "animated" is 1) into world space.
#include "common/model_vertex.glsl"
#include "common/lit_vertex.glsl"

void main()
{
    emitLitVertex();
}
