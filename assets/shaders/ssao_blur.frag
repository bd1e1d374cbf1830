#version 450 core
// 4 x 4 box blur of the occlusion term; removes the pattern of the tiled 4 x 4 noise and joins
// the four quarters of the kernel (ssao.frag). Four gathers read the 16 texels, the pixel's own
// and those two to the left and below, one to the right and above.
in vec2 TexCoords;

out float FragColor;

uniform sampler2D ssaoInput;

void main()
{
    vec2 texelSize = 1.0 / vec2(textureSize(ssaoInput, 0));
    float result = 0.0;
    // A gather at a texel corner returns the 2 x 2 texels around it.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) {
            vec4 four = textureGather(ssaoInput, TexCoords + (vec2(x, y) * 2.0 - 1.5) * texelSize);
            result += four.x + four.y + four.z + four.w;
        }
    FragColor = result / 16.0;
}
