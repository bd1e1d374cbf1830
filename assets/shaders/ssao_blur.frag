#version 450 core
// 4 x 4 box blur of the occlusion term; removes the pattern of the tiled 4 x 4 noise.
in vec2 TexCoords;

out float FragColor;

uniform sampler2D ssaoInput;

void main()
{
    vec2 texelSize = 1.0 / vec2(textureSize(ssaoInput, 0));
    float result = 0.0;
    for (int x = -2; x < 2; ++x)
        for (int y = -2; y < 2; ++y)
            result += texture(ssaoInput, TexCoords + vec2(float(x), float(y)) * texelSize).r;
    FragColor = result / 16.0;
}
