#version 450 core
// Caustics target (RGBA16F, 1024 x 1024, light space), read by main.frag as "caustics":
//   r = light intensity relative to flat water (1 = unfocused, > 1 focused, < 1 spread)
//   g = 1 where the surface cast light (0: nothing landed there)
//   a = 1
// Unpacks what caustics-splat.frag left for this texel. Its two storage buffers are read as
// buffer textures: the software rasteriser fetches texels for a whole block of pixels at once,
// but loads from a storage buffer one pixel at a time, which made this pass five times slower.
uniform usamplerBuffer splat;     // per target texel, row by row (see caustics-splat.frag)
uniform samplerBuffer intensities; // per triangle of the surface mesh: its intensity
uniform int targetSize;

out vec4 FragColor;

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy);
    uint landed = texelFetch(splat, int(texel.y * targetSize + texel.x)).r;
    if (landed == 0xffffffffu)
        FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    else
        FragColor = vec4(texelFetch(intensities, int(landed & 0x1ffffu)).r, 1.0, 0.0, 1.0);
}
