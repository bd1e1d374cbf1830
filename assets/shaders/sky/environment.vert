#version 450 core
// The pool box (unit cube without its top, scaled by "model") into the water G-buffer.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;

uniform mat4 model;
uniform mat4 projection;
uniform mat4 view;

// The cube map of the moment is bound on unit 0; no sampler uniform is sent.
layout(binding = 0) uniform samplerCube sky;

out vec3 FragPos;
out vec3 Normal;
// What the sky gives each side of the wall (environment.frag): a face's normal is the same at
// all its corners, so its light is looked up here, a few times a frame, rather than per pixel.
flat out vec3 SkyLightOutward;
flat out vec3 SkyLightInward;

void main()
{
    vec4 world = model * vec4(aPos, 1.0);
    FragPos = world.xyz;
    Normal = normalize(mat3(model) * aNormal);
    SkyLightOutward = textureLod(sky, vec3(0.0, 1.0, 0.0) + Normal * 0.5, 0.0).rgb;
    SkyLightInward = textureLod(sky, vec3(0.0, 1.0, 0.0) - Normal * 0.5, 0.0).rgb;
    gl_Position = projection * view * world;
}
