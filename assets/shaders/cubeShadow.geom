#version 450 core
// One triangle in, one per cube face it reaches out: layer i receives the triangle seen through
// "shadowMatrices[i]". A triangle wholly beyond one side of a face's volume would only be
// clipped away there, so it is not emitted to that face: most triangles reach one face only.
layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;

uniform mat4 shadowMatrices[6];

out vec4 FragPos;

void main()
{
    for (int face = 0; face < 6; ++face) {
        vec4 clip[3];
        for (int i = 0; i < 3; ++i)
            clip[i] = shadowMatrices[face] * gl_in[i].gl_Position;
        // Outside when all three corners lie beyond the same plane: x, y or z against w.
        vec3 low = vec3(0.0), high = vec3(0.0);
        for (int i = 0; i < 3; ++i) {
            low += vec3(lessThan(clip[i].xyz, vec3(-clip[i].w)));
            high += vec3(greaterThan(clip[i].xyz, vec3(clip[i].w)));
        }
        if (any(equal(low, vec3(3.0))) || any(equal(high, vec3(3.0))))
            continue;
        for (int i = 0; i < 3; ++i) {
            gl_Layer = face;
            FragPos = gl_in[i].gl_Position;
            gl_Position = clip[i];
            EmitVertex();
        }
        EndPrimitive();
    }
}
