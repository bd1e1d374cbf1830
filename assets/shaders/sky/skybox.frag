#version 450 core
// The sky texture read by main.frag as "background": rgb = sky colour along the view ray.
in vec3 Direction;

// Location 3: the sky is drawn into the water's target, whose fourth colour attachment is the
// sky texture (the rasteriser pays for every change of target); a program that writes its
// colour elsewhere is drawn into the texture's own target instead.
layout(location = 3) out vec4 FragColor;

layout(binding = 0) uniform samplerCube cubeMap;

void main()
{
    FragColor = vec4(texture(cubeMap, Direction).rgb, 1.0);
}
