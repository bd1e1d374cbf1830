#version 450 core
// Light shafts of the lighting pass (main.frag), gathered at a quarter of the window's size:
// they change slowly across the screen, and the rasteriser would otherwise march every pixel
// of the frame, above the water too, since it runs both sides of a branch. Each texel holds
// the light gathered along its pixel's ray up to 1, 2, 3 and 4 quarters of SHAFT_REACH
// (r, g, b, a; see common/shafts.glsl). Drawn with main.vert, whose sky average goes unused.
#include "common/constants.glsl"
#include "common/shafts.glsl"

in vec2 TexCoords;

out vec4 FragColor;

layout(binding = 8) uniform sampler2D caustics;

uniform mat4 lightSpaceMatrix;
uniform vec4 shaftsLayout;  // the target's pieces (common/shafts.glsl)
uniform vec3 viewPos;
uniform mat4 projection;
uniform mat4 view;

#include "common/view_ray.glsl"

const int SAMPLES_PER_SEGMENT = 3;
const int SAMPLES = 4 * SAMPLES_PER_SEGMENT;
const vec2 TAPS[4] = vec2[](vec2(-2.5, -1.0), vec2(2.5, 1.0), vec2(-1.0, 2.5), vec2(1.0, -2.5));

// The light falls almost straight down, so the caustics pattern of the floor marks the columns
// of water it passed through: where the ripples focused it, a shaft. A per-texel offset of the
// samples turns the banding of so few samples into grain, which the lighting pass's filtered
// read smooths.
void main()
{
    // The image's texel this one holds: a border texel past the image's edge repeats the edge.
    vec2 image = shaftsLayout.zw;
    vec2 held = clamp(floor(TexCoords * image), vec2(0.0), image - 1.0) + 0.5;
    vec3 dir = viewDirection(held / image);
    float stepLength = SHAFT_REACH / float(SAMPLES);
    float offset = fract(52.9829189 * fract(dot(held, vec2(0.06711056, 0.00583715))));
    vec2 texel = 1.0 / vec2(textureSize(caustics, 0));
    // The light's projection is affine: points along the ray land on a line of the caustics.
    vec2 start = (lightSpaceMatrix * vec4(viewPos, 1.0)).xy * 0.5 + 0.5;
    vec2 along = (lightSpaceMatrix * vec4(dir, 0.0)).xy * 0.5;
    vec4 gathered = vec4(0.0);
    float sum = 0.0;
    // The light is dimmed by the depth it came down and by the fog it crosses to the eye; both
    // grow evenly along the ray, so from one sample to the next it is dimmed by the same factor.
    float dimming = exp(-(WATER_LEVEL - viewPos.y) * 0.04 + (dir.y * 0.04 - FOG_DENSITY) * offset * stepLength);
    float dimmingStep = exp((dir.y * 0.04 - FOG_DENSITY) * stepLength);
    for (int i = 0; i < SAMPLES; ++i) {
        float t = (float(i) + offset) * stepLength;
        float depth = WATER_LEVEL - (viewPos.y + dir.y * t);
        // Taps a few texels apart: the focused lines are thin, and single taps along so few
        // samples would sprinkle the picture with sparks instead of drawing beams. Two taps a
        // sample, the other pair at the next one, spread the same four across the ray.
        vec2 centre = start + along * t;
        float focused = 0.0;
        for (int k = 0; k < 2; ++k) {
            vec4 c = textureLod(caustics, centre + TAPS[2 * (i % 2) + k] * texel, 0.0);
            // Only the focused part forms shafts; the even light is the fog's colour already.
            focused += c.g > 0.5 ? min(c.r - 1.0, 2.0) : 0.0;
        }
        focused = max(focused * 0.5, 0.0);
        // Above the surface there is no water to scatter the light.
        sum += depth > 0.0 ? focused * dimming : 0.0;
        dimming *= dimmingStep;
        if (i % SAMPLES_PER_SEGMENT == SAMPLES_PER_SEGMENT - 1)
            gathered[i / SAMPLES_PER_SEGMENT] = sum * stepLength;
    }
    FragColor = gathered;
}
