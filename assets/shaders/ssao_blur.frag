#version 450 core
// 4 x 4 box blur of the half-size occlusion term (ssao.frag), drawn at that same half size: it
// removes the pattern of the tiled 4 x 4 noise and joins the four quarters of the kernel. Each of
// the 16 texels counts by how close its view depth is to this texel's, so the occlusion of a fish
// does not bleed onto the sky or the floor behind it. Four gathers per channel read the 16
// texels around this one. ssao_join.frag brings the result to the window's size; it gets the
// occlusion and the depth packed as two halves of one word (packHalf2x16), so that one gather
// reads both.
in vec2 TexCoords;

out uint FragColor;

uniform sampler2D ssaoInput;  // r occlusion, g view depth

// Depths within this fraction of the texel's own count fully; further ones fade out.
const float DEPTH_TOLERANCE = 0.05;

void main()
{
    float depth = texelFetch(ssaoInput, ivec2(gl_FragCoord.xy), 0).g;
    float tolerance = DEPTH_TOLERANCE * max(depth, 1.0);

    vec2 size = vec2(textureSize(ssaoInput, 0));
    // The lower-left texel of the 2 x 2 nearest this texel, in texel-corner coordinates.
    vec2 base = floor(TexCoords * size - 0.5);
    float sum = 0.0;
    float weight = 0.0;
    // A gather at a texel corner returns the 2 x 2 texels around it.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
            vec2 corner = (base + vec2(x, y) * 2.0) / size;
            vec4 ao = textureGather(ssaoInput, corner, 0);
            vec4 d = textureGather(ssaoInput, corner, 1);
            vec4 w = clamp(1.0 - abs(d - depth) / tolerance, 0.0, 1.0);
            sum += dot(ao, w);
            weight += w.x + w.y + w.z + w.w;
        }
    // The texel itself is one of the 16 and always counts fully: the weight is at least 1.
    FragColor = packHalf2x16(vec2(sum / weight, depth));
}
