#version 450 core
// One triangle in, one per cube face it reaches out: layer i receives the triangle seen through
// "shadowMatrices[i]". A triangle wholly beyond one side of a face's volume would only be
// clipped away there, so it is not emitted to that face: most triangles reach one face only.
// Layer i must also go through viewport i: its depth range is the band face i is drawn into this
// frame (see CubeMap.h), and the lighting reads anything outside that band as nothing drawn.
#include "common/constants.glsl"

layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;

uniform mat4 shadowMatrices[6];
uniform vec3 lightPos;
uniform float far_plane;

// The faces' volumes are tested on the corners' offsets from the light: seen from face i, an
// offset v is at (x, y, w) = faceFrame(i, v), the face's clip coordinates (its matrix's
// projection scales x and y by 1 and puts the view depth in w), so the test takes no matrix
// product: only the faces a triangle reaches pay for one per corner.
vec3 faceFrame(int face, vec3 v)
{
    switch (face) {
    case 0: return vec3(-v.z, -v.y, v.x);
    case 1: return vec3(v.z, -v.y, -v.x);
    case 2: return vec3(v.x, v.z, v.y);
    case 3: return vec3(v.x, -v.z, -v.y);
    case 4: return vec3(v.x, -v.y, v.z);
    default: return vec3(-v.x, -v.y, -v.z);
    }
}

void main()
{
    vec3 offset[3];
    for (int i = 0; i < 3; ++i)
        offset[i] = gl_in[i].gl_Position.xyz - lightPos;
    for (int face = 0; face < 6; ++face) {
        // Outside when all three corners lie beyond the same plane of the face's volume.
        vec4 beyond = vec4(0.0);
        vec2 depthOut = vec2(0.0);
        for (int i = 0; i < 3; ++i) {
            vec3 c = faceFrame(face, offset[i]);
            beyond += vec4(lessThan(c.xy, vec2(-c.z)), greaterThan(c.xy, vec2(c.z)));
            depthOut += vec2(c.z < POINT_SHADOW_NEAR, c.z > far_plane);
        }
        if (any(equal(beyond, vec4(3.0))) || any(equal(depthOut, vec2(3.0))))
            continue;
        for (int i = 0; i < 3; ++i) {
            gl_Layer = face;
            // Viewport i carries face i's depth range this frame (CubeMap::render).
            gl_ViewportIndex = face;
            gl_Position = shadowMatrices[face] * gl_in[i].gl_Position;
            EmitVertex();
        }
        EndPrimitive();
    }
}
