#version 450 core
// First step of the occlusion, at half the window's size, where each pixel stands for the 2 x 2
// window pixels under it and takes the first of them: a depth that marks the pixels showing
// geometry (0) and those that do not (1), which the occlusion and its blur are drawn against so
// that pixels of open sky and water are never shaded; and the view depth (-z) of that pixel's
// point, 1e4 where there is none. The occlusion's samples read that one float each instead of a
// window-sized position and a product with the view: a target of a quarter of the texels, each
// half the bytes, which the rasteriser fetches for less. It also writes, at every pixel, what a
// pixel without geometry holds in the occlusion's and the blur's targets (unoccluded and far
// away, packed as they pack a pair), where those passes then draw their own: so neither target is
// cleared, which would cost the rasteriser a batch of work of its own.
uniform sampler2D gPosition;
uniform mat4 view;
uniform vec2 screenSize;

layout(location = 0) out float FragColor;
layout(location = 1) out uint emptyOcclusion;
layout(location = 2) out uint emptyBlur;

void main()
{
    ivec2 full = min(ivec2(gl_FragCoord.xy) * 2, ivec2(screenSize) - 1);
    // The texel's centre through the sampler: cheaper than texelFetch under the software rasteriser.
    vec4 position = texture(gPosition, (vec2(full) + 0.5) / screenSize);
    bool drawn = position.w > 0.5;
    gl_FragDepth = drawn ? 0.0 : 1.0;
    FragColor = drawn ? -(view * vec4(position.xyz, 1.0)).z : 1e4;
    emptyOcclusion = packHalf2x16(vec2(1.0, 1e4));
    emptyBlur = emptyOcclusion;
}
