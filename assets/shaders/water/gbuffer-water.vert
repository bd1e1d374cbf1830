#version 450 core
// Water surface into the water G-buffer: the flat grid (mesh units, y = 0.5) is lifted by the
// state texture's height and placed in the world by "model".
#include "../common/water_state.glsl"

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aTexCoords;

uniform mat4 model;
uniform mat4 projection;
uniform mat4 view;
uniform sampler2D tex;

out vec3 FragPos;
out vec2 TexCoords;

void main()
{
    vec4 state = waterStateAtVertex(tex, aTexCoords);
    vec4 world = model * vec4(aPos.x, aPos.y + state.r, aPos.z, 1.0);
    FragPos = world.xyz;
    TexCoords = aTexCoords;
    gl_Position = projection * view * world;
}
