#version 450 core
// Full-screen quad of the lighting pass. What is the same for every pixel of a frame is worked
// out here, at four vertices, and handed on unchanged: the software rasteriser would otherwise
// repeat it for every pixel, products of uniforms included (it shades a block of pixels as one
// wide vector, and a product of two uniforms costs that block what a product of two pixel
// values does). Also draws the light shafts (shafts.frag), which read none of it.
#include "common/constants.glsl"
#include "common/lights.glsl"
#include "common/shafts.glsl"
#include "common/frame_light.glsl"
#include "common/point_shadow.glsl"

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aTexCoords;

layout(binding = 11) uniform sampler2D background;
// Only their sizes are asked here.
layout(binding = 8) uniform sampler2D caustics;
layout(binding = 10) uniform sampler2D shadowMap;

uniform mat4 projection;
uniform mat4 view;
uniform vec3 viewPos;
uniform DirLight light;
uniform PointLight plight[NR_POINT_LIGHTS];
uniform Material material;
uniform vec4 shaftsLayout;

out vec2 TexCoords;
// The world direction of the pixel's ray, not of unit length: it runs linearly across the screen.
out vec3 ViewRay;
flat out vec3 SkyAverage;
flat out float SunStrength;
flat out FrameLight Frame;
flat out ShaftsLookup Shafts;
flat out PointShadowFaces CubeFaces;

#include "common/view_ray.glsl"

// The sky above the horizon, averaged over what the sky box image of this view shows of it.
// Looking straight down shows none: then the whole picture stands in, brightened, so that
// night still reads darker than day.
vec3 skyAverage()
{
    vec3 up = vec3(0.0);
    vec3 all = vec3(0.0);
    float count = 0.0;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            vec2 uv = vec2(0.17 + 0.33 * float(x), 0.17 + 0.33 * float(y));
            // No derivatives here: level 0, which is all the sky image has.
            vec3 c = textureLod(background, uv, 0.0).rgb;
            all += c;
            if (viewDirection(uv).y > 0.03) {
                up += c;
                count += 1.0;
            }
        }
    return count > 0.0 ? up / count : all / 9.0 * 2.5;
}

// How bright the day is, judged from the sky: the lights carry no time of day.
float sunStrength(vec3 average)
{
    float luminance = dot(average, vec3(0.2126, 0.7152, 0.0722));
    return mix(0.2, 1.0, smoothstep(0.08, 0.45, luminance));
}

void main()
{
    TexCoords = aTexCoords;
    ViewRay = viewRay(aTexCoords);
    SkyAverage = skyAverage();
    SunStrength = sunStrength(SkyAverage);
    float sun = SunStrength;
    Frame.toSun = normalize(-light.direction);
    Frame.ambient = light.ambient * material.ambient * mix(0.5, 1.0, sun);
    Frame.diffuse = light.diffuse * material.diffuse;
    Frame.specular = light.specular * material.specular;
    Frame.sunLight = light.diffuse * sun;
    Frame.pointSpecular = plight[0].specular * material.specular;
    Frame.toPointLight = plight[0].position - viewPos;
    Frame.water = waterColour(sun);
    Frame.causticsTexel = 1.0 / vec2(textureSize(caustics, 0));
    Frame.shadowMapSize = vec2(textureSize(shadowMap, 0));
    exponentBits(material.shininess, Frame.exponentClearLow, Frame.exponentClearHigh);
    Shafts = shaftsLookup(shaftsLayout);
    CubeFaces = pointShadowFaces();
    gl_Position = vec4(aPos, 1.0);
}
