#version 450 core
// The pool box (unit cube without its top, scaled by "model") into the water G-buffer.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;

uniform mat4 model;
uniform mat4 projection;
uniform mat4 view;

out vec3 FragPos;
out vec3 Normal;

void main()
{
    vec4 world = model * vec4(aPos, 1.0);
    FragPos = world.xyz;
    Normal = normalize(mat3(model) * aNormal);
    gl_Position = projection * view * world;
}
