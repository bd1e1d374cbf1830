#version 450 core
// 4 x 4 box blur of the half-size occlusion term (ssao.frag), drawn at the window's size: it
// removes the pattern of the tiled 4 x 4 noise, joins the four quarters of the kernel and brings
// the term back to full size. Each of the 16 texels counts by how close its view depth is to
// this pixel's, so the occlusion of a fish does not bleed onto the sky or the floor behind it.
// Four gathers per channel read the 16 texels around the pixel's place in the half-size target.
in vec2 TexCoords;

out float FragColor;

uniform sampler2D ssaoInput;  // r occlusion, g view depth
uniform sampler2D gPosition;
uniform mat4 view;

// Depths within this fraction of the pixel's own count fully; further ones fade out.
const float DEPTH_TOLERANCE = 0.05;

void main()
{
    vec4 position = texelFetch(gPosition, ivec2(gl_FragCoord.xy), 0);
    // Empty pixels show no surface: what they get is never seen.
    float depth = position.w < 0.5 ? 1e4 : -(view * vec4(position.xyz, 1.0)).z;
    float tolerance = DEPTH_TOLERANCE * max(depth, 1.0);

    vec2 size = vec2(textureSize(ssaoInput, 0));
    // The lower-left texel of the 2 x 2 nearest this pixel, in texel-corner coordinates.
    vec2 base = floor(TexCoords * size - 0.5);
    float sum = 0.0;
    float weight = 0.0;
    float plain = 0.0;
    // A gather at a texel corner returns the 2 x 2 texels around it.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
            vec2 corner = (base + vec2(x, y) * 2.0) / size;
            vec4 ao = textureGather(ssaoInput, corner, 0);
            vec4 d = textureGather(ssaoInput, corner, 1);
            vec4 w = clamp(1.0 - abs(d - depth) / tolerance, 0.0, 1.0);
            sum += dot(ao, w);
            weight += w.x + w.y + w.z + w.w;
            plain += ao.x + ao.y + ao.z + ao.w;
        }
    // A pixel whose surface none of its neighbours saw (a thin edge) takes the plain average.
    FragColor = weight > 0.5 ? sum / weight : plain / 16.0;
}
