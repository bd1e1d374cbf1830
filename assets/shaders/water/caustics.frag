#version 450 core
// Caustics target (RGBA16F, 1024 x 1024, light space), read by main.frag as "caustics":
//   r = light intensity relative to flat water (1 = unfocused, > 1 focused, < 1 spread)
//   g = 1 where the surface cast light (0: nothing landed there)
//   a = 1
// Unpacks what caustics-splat.comp left for this texel.
layout(std430, binding = 1) readonly buffer Splat
{
    uint splat[];
};
// Per triangle of the surface mesh: its intensity.
layout(std430, binding = 2) readonly buffer Intensities
{
    float intensities[];
};
uniform int targetSize;

out vec4 FragColor;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    uint landed = splat[texel.y * targetSize + texel.x];
    if (landed == 0xffffffffu)
        FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    else
        FragColor = vec4(intensities[landed & 0x1ffffu], 1.0, 0.0, 1.0);
}
