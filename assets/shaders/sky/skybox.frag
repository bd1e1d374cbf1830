#version 450 core
// The sky texture read by main.frag as "background": rgb = sky colour along the view ray.
in vec3 Direction;

out vec4 FragColor;

layout(binding = 0) uniform samplerCube cubeMap;

void main()
{
    FragColor = vec4(texture(cubeMap, Direction).rgb, 1.0);
}
