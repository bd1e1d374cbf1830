#version 450 core
// Scene geometry pass: model vertices (skinned when "animated" is 1) into world space.
#include "common/model_vertex.glsl"

uniform mat4 projection;
uniform mat4 view;

out vec3 FragPos;
out vec3 Normal;
out vec2 TexCoords;

void main()
{
    mat4 toWorld = vertexToWorld();
    vec4 world = toWorld * vec4(aPos, 1.0);
    FragPos = world.xyz;
    Normal = worldNormal(toWorld);
    TexCoords = aTexCoords;
    gl_Position = projection * view * world;
}
