#version 450 core
// 4 x 4 box blur of the half-size occlusion term (ssao.frag), drawn at that same half size: it
// removes the pattern of the tiled 4 x 4 noise and joins the four quarters of the kernel. Each of
// the 16 texels counts by how close its view depth is to this texel's, so the occlusion of a fish
// does not bleed onto the sky or the floor behind it. Four gathers read the 16 texels around this
// one: each texel holds the occlusion and its depth as two halves of one word (packHalf2x16), so
// one gather reads both. The result is packed the same way for ssao_join.frag, which brings it to
// the window's size.
out uint FragColor;

uniform usampler2D ssaoInput;  // packHalf2x16(occlusion, view depth)

// Depths within this fraction of the texel's own count fully; further ones fade out.
const float DEPTH_TOLERANCE = 0.05;

// Adds the four texels of one gather, each weighted by how close its depth is to `depth`.
void add(uvec4 pairs, float depth, float tolerance, inout float sum, inout float weight)
{
    vec2 t0 = unpackHalf2x16(pairs.x), t1 = unpackHalf2x16(pairs.y);
    vec2 t2 = unpackHalf2x16(pairs.z), t3 = unpackHalf2x16(pairs.w);
    vec4 ao = vec4(t0.x, t1.x, t2.x, t3.x);
    vec4 d = vec4(t0.y, t1.y, t2.y, t3.y);
    vec4 w = clamp(1.0 - abs(d - depth) / tolerance, 0.0, 1.0);
    sum += dot(ao, w);
    weight += w.x + w.y + w.z + w.w;
}

void main()
{
    vec2 size = vec2(textureSize(ssaoInput, 0));
    // A gather at a texel corner returns the 2 x 2 texels around it. The one at this texel's own
    // lower-left corner holds this texel too (second of the four), which gives the depth that
    // every texel is weighed against without a read of its own.
    vec2 base = floor(gl_FragCoord.xy);
    uvec4 own = textureGather(ssaoInput, base / size, 0);
    float depth = unpackHalf2x16(own.y).y;
    float tolerance = DEPTH_TOLERANCE * max(depth, 1.0);
    float sum = 0.0;
    float weight = 0.0;
    add(own, depth, tolerance, sum, weight);
    add(textureGather(ssaoInput, (base + vec2(0.0, 2.0)) / size, 0), depth, tolerance, sum, weight);
    add(textureGather(ssaoInput, (base + vec2(2.0, 0.0)) / size, 0), depth, tolerance, sum, weight);
    add(textureGather(ssaoInput, (base + vec2(2.0, 2.0)) / size, 0), depth, tolerance, sum, weight);
    // The texel itself is one of the 16 and always counts fully: the weight is at least 1.
    FragColor = packHalf2x16(vec2(sum / weight, depth));
}
