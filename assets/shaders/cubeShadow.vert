#version 450 core
// Point-light shadow cube. With "cubeLayered" at 1 (a program without the geometry stage)
// this stage projects each vertex onto one face and picks that face's layer: the C++ side
// draws each object once per face it reaches. Otherwise vertices go to world space and the
// geometry stage sends each triangle to the faces it reaches.
#extension GL_ARB_shader_viewport_layer_array : enable
#include "common/model_vertex.glsl"

// The face of a copy drawn instanced ("instanced" at 1); "cubeFace" gives it otherwise.
layout(location = 11) in int instanceLayer;

uniform mat4 shadowMatrices[6];
uniform int cubeLayered;
uniform int cubeFace;
// Per face, the window-depth range it is drawn into this frame (see CubeMap.h).
uniform vec2 cubeShadowBands[6];

out float gl_ClipDistance[2];

void main()
{
    vec4 world = vertexToWorld() * vec4(aPos, 1.0);
#ifdef GL_ARB_shader_viewport_layer_array
    if (cubeLayered == 1) {
        int face = clamp(instanced == 1 ? instanceLayer : cubeFace, 0, 5);
        gl_Layer = face;
        vec4 clip = shadowMatrices[face] * world;
        // Drawn through one viewport of depth range 0 to 1, the face's depth z / w is moved
        // into its band here: window depth x + (y - x) (z / w + 1) / 2. The band no longer
        // ends at the face's near and far planes, so the clip distances cut there.
        vec2 band = cubeShadowBands[face];
        gl_ClipDistance[0] = clip.z + clip.w;
        gl_ClipDistance[1] = clip.w - clip.z;
        gl_Position = vec4(clip.xy, (band.y - band.x) * clip.z + (band.x + band.y - 1.0) * clip.w, clip.w);
        return;
    }
#endif
    gl_ClipDistance[0] = 1.0;
    gl_ClipDistance[1] = 1.0;
    gl_Position = world;
}
