#version 450 core
// Environment pass: the scene seen from the directional light.
#include "common/model_vertex.glsl"

uniform mat4 lightSpaceMatrix;

out vec3 FragPos;

void main()
{
    vec4 world = vertexToWorld() * vec4(aPos, 1.0);
    FragPos = world.xyz;
    gl_Position = lightSpaceMatrix * world;
}
