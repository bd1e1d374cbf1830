#version 450 core
// Caustics target (RGBA16F, 1024 x 1024, light space), read by main.frag as "caustics":
//   r = light intensity relative to flat water (1 = unfocused, > 1 focused, < 1 spread)
//   g = 1 where the surface cast light (cleared 0: nothing landed there)
//   a = 1
// The intensity is the ratio of a surface triangle's light-space area through flat water to
// its area after refraction: the same light spread over a smaller patch is brighter.
in vec2 flatLanding;
in vec2 refractedLanding;

out vec4 FragColor;

const float MAX_INTENSITY = 8.0;

float area(vec2 p)
{
    vec2 dx = dFdx(p);
    vec2 dy = dFdy(p);
    return abs(dx.x * dy.y - dx.y * dy.x);
}

void main()
{
    float before = area(flatLanding);
    float after = area(refractedLanding);
    float intensity = after > 1e-12 ? before / after : MAX_INTENSITY;
    FragColor = vec4(clamp(intensity, 0.0, MAX_INTENSITY), 1.0, 0.0, 1.0);
}
