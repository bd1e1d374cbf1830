#version 450 core
// Point-light shadow cube. With "cubeLayered" at 1 (a program without the geometry stage)
// this stage projects each vertex onto one face and picks that face's layer and viewport:
// the C++ side draws each object once per face it reaches. Otherwise vertices go to world
// space and the geometry stage sends each triangle to the faces it reaches.
#extension GL_ARB_shader_viewport_layer_array : enable
#include "common/model_vertex.glsl"

// The face of a copy drawn instanced ("instanced" at 1); "cubeFace" gives it otherwise.
layout(location = 11) in int instanceLayer;

uniform mat4 shadowMatrices[6];
uniform int cubeLayered;
uniform int cubeFace;

void main()
{
    vec4 world = vertexToWorld() * vec4(aPos, 1.0);
#ifdef GL_ARB_shader_viewport_layer_array
    if (cubeLayered == 1) {
        int face = clamp(instanced == 1 ? instanceLayer : cubeFace, 0, 5);
        gl_Layer = face;
        // Viewport i carries face i's depth range this frame (CubeMap::render).
        gl_ViewportIndex = face;
        gl_Position = shadowMatrices[face] * world;
        return;
    }
#endif
    gl_Position = world;
}
