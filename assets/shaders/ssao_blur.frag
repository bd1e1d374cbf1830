#version 450 core
// 4 x 4 box blur of the half-size occlusion term (ssao.frag), drawn at that same half size: it
// removes the pattern of the tiled 4 x 4 noise and joins the four quarters of the kernel. Each of
// the 16 texels counts by how close its view depth is to this texel's, so the occlusion of a fish
// does not bleed onto the sky or the floor behind it. Four gathers read the 16 texels around this
// one: each texel holds the occlusion and its depth as two halves of one word (packHalf2x16), so
// one gather reads both. The result is packed the same way for ssao_join.frag, which brings it to
// the window's size.
in vec2 TexCoords;

out uint FragColor;

uniform usampler2D ssaoInput;  // packHalf2x16(occlusion, view depth)

// Depths within this fraction of the texel's own count fully; further ones fade out.
const float DEPTH_TOLERANCE = 0.05;

void main()
{
    float depth = unpackHalf2x16(texelFetch(ssaoInput, ivec2(gl_FragCoord.xy), 0).r).y;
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
            uvec4 pairs = textureGather(ssaoInput, corner, 0);
            vec2 t0 = unpackHalf2x16(pairs.x), t1 = unpackHalf2x16(pairs.y);
            vec2 t2 = unpackHalf2x16(pairs.z), t3 = unpackHalf2x16(pairs.w);
            vec4 ao = vec4(t0.x, t1.x, t2.x, t3.x);
            vec4 d = vec4(t0.y, t1.y, t2.y, t3.y);
            vec4 w = clamp(1.0 - abs(d - depth) / tolerance, 0.0, 1.0);
            sum += dot(ao, w);
            weight += w.x + w.y + w.z + w.w;
        }
    // The texel itself is one of the 16 and always counts fully: the weight is at least 1.
    FragColor = packHalf2x16(vec2(sum / weight, depth));
}
