#version 450 core
// Brings the blurred half-size occlusion (ssao_blur.frag) to the window's size: each pixel
// takes the four half-size texels around it, weighted by how near each lies and by how close
// its view depth is to the pixel's own, so the term of a fish stays on the fish and a thin edge
// is not smeared onto what lies behind it. Output: 1 = unoccluded.
in vec2 TexCoords;

out float FragColor;

uniform usampler2D ssaoInput;  // packHalf2x16(blurred occlusion, view depth)
uniform sampler2D gPosition;
uniform mat4 view;

const float DEPTH_TOLERANCE = 0.05;

void main()
{
    // This pixel's texel through the sampler: cheaper than texelFetch under the software rasteriser.
    vec4 position = texture(gPosition, TexCoords);
    // Empty pixels show no surface: what they get is never seen.
    float depth = position.w < 0.5 ? 1e4 : -(view * vec4(position.xyz, 1.0)).z;
    float tolerance = DEPTH_TOLERANCE * max(depth, 1.0);

    vec2 size = vec2(textureSize(ssaoInput, 0));
    vec2 texel = TexCoords * size - 0.5;
    vec2 base = floor(texel);
    vec2 f = texel - base;
    // Gather order: (0, 1), (1, 1), (1, 0), (0, 0) of the 2 x 2 texels from `base`.
    vec4 near = vec4((1.0 - f.x) * f.y, f.x * f.y, f.x * (1.0 - f.y), (1.0 - f.x) * (1.0 - f.y));
    vec2 corner = (base + 1.0) / size;
    uvec4 pairs = textureGather(ssaoInput, corner, 0);
    vec2 t0 = unpackHalf2x16(pairs.x), t1 = unpackHalf2x16(pairs.y);
    vec2 t2 = unpackHalf2x16(pairs.z), t3 = unpackHalf2x16(pairs.w);
    vec4 ao = vec4(t0.x, t1.x, t2.x, t3.x);
    vec4 d = vec4(t0.y, t1.y, t2.y, t3.y);
    vec4 w = near * clamp(1.0 - abs(d - depth) / tolerance, 0.0, 1.0);
    float weight = w.x + w.y + w.z + w.w;
    // A pixel whose surface none of the four saw (a thin edge) takes them as they lie.
    FragColor = weight > 1e-3 ? dot(ao, w) / weight : dot(ao, near);
}
