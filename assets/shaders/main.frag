#version 450 core
// Lighting pass: composes the frame from the scene G-buffer (gbuffer.frag), the water G-buffer
// (water/gbuffer-water.frag, sky/environment.frag), the environment target (env.frag), the
// caustics (water/caustics.frag), the ambient occlusion (ssao_blur.frag, r = 1 unoccluded), the
// point-light cube (cubeShadow.frag, depth = distance / 25) and the sky (sky/skybox.frag).
// Whichever G-buffer is nearer the camera decides what a pixel shows.
#include "common/constants.glsl"
#include "common/lights.glsl"
#include "common/pool.glsl"

in vec2 TexCoords;

out vec4 FragColor;

layout(binding = 0) uniform sampler2D gPosition;
layout(binding = 1) uniform sampler2D gNormal;
layout(binding = 2) uniform sampler2D gAlbedo;
layout(binding = 3) uniform sampler2D gEnvironment;
layout(binding = 4) uniform sampler2D gWaterPosition;
layout(binding = 5) uniform sampler2D gWaterNormal;
layout(binding = 6) uniform sampler2D gWaterAlbedo;
layout(binding = 7) uniform samplerCube cubeShadowMap;
layout(binding = 8) uniform sampler2D caustics;
layout(binding = 9) uniform sampler2D ssao;
layout(binding = 10) uniform sampler2D shadowMap;
layout(binding = 11) uniform sampler2D background;

uniform DirLight light;
uniform PointLight plight[NR_POINT_LIGHTS];
uniform Material material;
uniform mat4 lightSpaceMatrix;
uniform vec2 screenSize;
uniform vec3 viewPos;
uniform mat4 projection;
uniform mat4 view;

#include "common/scene_lighting.glsl"

const vec3 DEEP_WATER = vec3(0.05, 0.28, 0.38);
const float SCATTERING = 0.03;    // per world unit of water travelled
const float FOG_DENSITY = 0.025;  // per world unit, seen from under the surface
const vec3 NIGHT_WATER = vec3(0.01, 0.035, 0.09);
const float SNELL_WINDOW_GAIN = 1.5;
const float GLOW_RADIUS = 0.7;       // world units around the point light
const float GLOW_STRENGTH = 1.6;
const int SHAFT_SAMPLES = 10;
const float SHAFT_REACH = 30.0;      // world units of water the shafts are gathered over
const float SHAFT_STRENGTH = 2.0;
const vec2 SHAFT_TAPS[4] = vec2[](vec2(-2.5, -1.0), vec2(2.5, 1.0), vec2(-1.0, 2.5), vec2(1.0, -2.5));
const int REFRACTION_STEPS = 12;
const float REFRACTION_THICKNESS = 2.5;  // how deep a surface in the G-buffer is taken to be

bool hasGeometry(vec3 normal)
{
    return dot(normal, normal) > 0.01;
}

bool cameraUnderwater()
{
    return viewPos.y < WATER_LEVEL && abs(viewPos.x) < POOL_HALF_WIDTH && abs(viewPos.z) < POOL_HALF_WIDTH;
}

// The world direction seen through a point of the screen.
vec3 viewDirection(vec2 uv)
{
    vec2 ndc = uv * 2.0 - 1.0;
    vec3 eye = vec3(ndc.x / projection[0][0], ndc.y / projection[1][1], -1.0);
    return normalize(transpose(mat3(view)) * eye);
}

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
            vec3 c = texture(background, uv).rgb;
            all += c;
            if (viewDirection(uv).y > 0.03) {
                up += c;
                count += 1.0;
            }
        }
    return count > 0.0 ? up / count : all / 9.0 * 2.5;
}

// The sky in a direction, read from the sky box image where the direction is in the picture,
// otherwise (or where the picture shows the sky box below the horizon) the average sky.
vec3 skyColour(vec3 dir, vec3 average)
{
    vec4 clip = projection * vec4(mat3(view) * dir, 0.0);
    if (clip.w <= 1e-3)
        return average;
    vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
    vec2 inside = clamp(uv, vec2(0.002), vec2(0.998));
    float outside = length(uv - inside);
    // A few taps soften the picture: single stars would otherwise smear into streaks.
    vec3 sampled = vec3(0.0);
    for (int k = 0; k < 4; ++k)
        // The sky image repeats at its edges: keep taps inside so none wraps to the far side.
        sampled += texture(background, clamp(inside + vec2(float(k % 2), float(k / 2)) * 0.02 - 0.01,
                                             vec2(0.002), vec2(0.998))).rgb;
    sampled *= 0.25;
    float weight = (1.0 - smoothstep(0.0, 0.3, outside)) * smoothstep(0.0, 0.15, viewDirection(inside).y);
    return mix(average, sampled, weight);
}

// How bright the day is, judged from the sky: the lights carry no time of day.
float sunStrength(vec3 average)
{
    float luminance = dot(average, vec3(0.2126, 0.7152, 0.0722));
    return mix(0.2, 1.0, smoothstep(0.08, 0.45, luminance));
}

// The colour of deep water: blue-green by day, a dark blue under the moon.
vec3 waterColour(float sun)
{
    return mix(NIGHT_WATER, DEEP_WATER * 1.3, smoothstep(0.2, 1.0, sun));
}

// Light from a point `distance` deep in the water, on its way to the surface: absorbed, red
// first, and joined by the light the water scatters towards the eye.
vec3 throughWater(vec3 colour, float distance, vec3 tint, float sun)
{
    vec3 scattered = waterColour(sun) * (1.0 - exp(-distance * SCATTERING));
    return colour * waterTransmittance(distance) * mix(vec3(1.0), tint * 1.5, 0.2) + scattered;
}

// A pool wall or floor point met by a ray under the water, lit like the scene.
vec3 shadePoolPoint(vec3 p, vec3 n, vec3 toView, float sun)
{
    return shadeScene(p, n, poolAlbedo(p, n), 1.0, toView, sun);
}

vec2 screenPosition(vec3 p)
{
    vec4 clip = projection * view * vec4(p, 1.0);
    return clip.w > 1e-4 ? clip.xy / clip.w * 0.5 + 0.5 : vec2(-1.0);
}

bool onScreen(vec2 uv)
{
    return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
}

// Whether the scene G-buffer shows a surface at `uv` that the point `p` lies just behind, as
// seen from the camera: the ray has passed through that surface.
bool behindScene(vec3 p, vec2 uv)
{
    if (!onScreen(uv) || !hasGeometry(texture(gNormal, uv).xyz))
        return false;
    float scene = distance(viewPos, texture(gPosition, uv).xyz);
    float ray = distance(viewPos, p);
    return ray > scene && ray < scene + REFRACTION_THICKNESS;
}

// What is seen under the surface along a ray that entered the water at `entry`: the ray is
// marched across the screen against the scene G-buffer (fish, shark, ground), and ends on the
// pool's walls or floor when it meets nothing. Shading happens once, after the search: the
// lighting is the costly part of this program.
vec3 refractedView(vec3 entry, vec3 dir, vec3 tint, float sun)
{
    vec3 wallNormal;
    float tPool = min(poolHit(entry, dir, wallNormal), 80.0);
    float travelled = tPool;
    vec3 p = entry + dir * tPool;
    vec3 n = wallNormal;
    vec3 albedo = poolAlbedo(p, n);
    float ao = 1.0;
    vec2 uv = screenPosition(p);
    // The ground lies on the pool floor: show it rather than the tiles under it.
    bool found = onScreen(uv) && hasGeometry(texture(gNormal, uv).xyz) && distance(texture(gPosition, uv).xyz, p) < 1.0;
    float before = 0.0;
    for (int i = 1; i <= REFRACTION_STEPS; ++i) {
        float t = tPool * float(i) / float(REFRACTION_STEPS);
        if (!behindScene(entry + dir * t, screenPosition(entry + dir * t))) {
            before = t;
            continue;
        }
        // Narrow down the crossing so the refracted picture does not come out in steps.
        float after = t;
        for (int k = 0; k < 4; ++k) {
            float mid = 0.5 * (before + after);
            if (behindScene(entry + dir * mid, screenPosition(entry + dir * mid)))
                after = mid;
            else
                before = mid;
        }
        uv = screenPosition(entry + dir * after);
        travelled = after;
        found = true;
        break;
    }
    if (found) {
        p = texture(gPosition, uv).xyz;
        n = normalize(texture(gNormal, uv).xyz);
        albedo = texture(gAlbedo, uv).rgb;
        ao = texture(ssao, uv).r;
    }
    return throughWater(shadeScene(p, n, albedo, ao, -dir, sun), travelled, tint, sun);
}

// The sun's reflection on the ripples: a tight core that sparkles on the crests and a wider
// sheen around it, so a glint reads from more than the one exact angle.
vec3 sunGlint(vec3 reflected, float sun)
{
    float c = max(dot(reflected, normalize(-light.direction)), 0.0);
    float core = pow(c, 2000.0) * 6.0;
    float sheen = pow(c, 120.0) * 0.35;
    return light.specular * (core + sheen) * sun * sun;
}

// Schlick's curve with a softer exponent: with the true one the far half of the pool stays
// nearly as see-through as the near half, and the eye expects the sky to take over well before
// grazing. Head-on it is still the 2 % of water.
float reflectanceFromAir(float cosTheta)
{
    const float F0 = 0.02;
    return F0 + (1.0 - F0) * pow(1.0 - clamp(cosTheta, 0.0, 1.0), 3.5);
}

// The surface seen from the air: sky reflected, pool refracted, mixed by Fresnel.
vec3 waterFromAbove(vec3 p, vec3 n, vec3 tint, vec3 average, float sun)
{
    vec3 v = normalize(p - viewPos);
    vec3 reflected = reflect(v, n);
    reflected.y = abs(reflected.y);
    vec3 refracted = refract(v, n, 1.0 / WATER_IOR);
    vec3 below = refractedView(p, refracted, tint, sun);
    vec3 above = skyColour(reflected, average);
    float f = reflectanceFromAir(dot(-v, n));
    return mix(below, above, f) + sunGlint(reflected, sun);
}

// The surface seen from under the water: the sky through Snell's window, total internal
// reflection of the pool beyond the critical angle.
vec3 waterFromBelow(vec3 p, vec3 n, vec3 tint, vec3 average, float sun)
{
    vec3 v = normalize(p - viewPos);
    vec3 down = -n;
    vec3 reflected = reflect(v, down);
    vec3 wallNormal;
    float tPool = poolHit(p, reflected, wallNormal);
    vec3 mirrored = throughWater(shadePoolPoint(p + reflected * tPool, wallNormal, -reflected, sun), tPool, tint, sun);
    vec3 refracted = refract(v, down, WATER_IOR);
    if (dot(refracted, refracted) < 0.5)
        return mirrored;
    // From the denser side Schlick's curve takes the angle of the transmitted ray: reflectance
    // climbs to 1 at the critical angle, where Snell's window ends.
    float f = fresnel(dot(refracted, n));
    // The window is the brightest thing under water: the whole sky squeezed into one cone, with
    // the sun in it.
    vec3 sky = skyColour(refracted, average) * mix(vec3(1.0), tint * 1.5, 0.3) * SNELL_WINDOW_GAIN;
    sky += sunGlint(refracted, sun) * 2.0;
    return mix(sky, mirrored, f);
}

vec3 fog(vec3 colour, float distance, float sun)
{
    return mix(waterColour(sun), colour, exp(-distance * FOG_DENSITY));
}

// The point light itself, a soft halo around its position where nothing nearer hides it. Seen
// from the air it shines through the water above it.
vec3 pointLightGlow(vec3 dir, float visible)
{
    vec3 toLight = plight[0].position - viewPos;
    float along = dot(toLight, dir);
    if (along <= 0.0 || along > visible)
        return vec3(0.0);
    float miss = length(toLight - dir * along) / GLOW_RADIUS;
    vec3 glow = plight[0].diffuse * GLOW_STRENGTH * exp(-miss * miss) / (1.0 + miss * miss * 4.0);
    return cameraUnderwater() ? glow : glow * waterTransmittance(max(WATER_LEVEL - plight[0].position.y, 0.0));
}

// Sunlight scattered towards the eye from the water between the camera and what it sees. The
// light falls almost straight down, so the caustics pattern of the floor marks the columns of
// water it passed through: where the ripples focused it, a shaft. A per-pixel offset of the
// samples turns the banding of so few samples into fine grain.
vec3 lightShafts(vec3 dir, float distance, float sun)
{
    float reach = min(distance, SHAFT_REACH);
    float stepLength = reach / float(SHAFT_SAMPLES);
    float offset = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    vec2 texel = 1.0 / vec2(textureSize(caustics, 0));
    float gathered = 0.0;
    for (int i = 0; i < SHAFT_SAMPLES; ++i) {
        float t = (float(i) + offset) * stepLength;
        vec3 p = viewPos + dir * t;
        if (p.y >= WATER_LEVEL)
            continue;
        // Four taps a few texels apart: the focused lines are thin, and single taps along so
        // few samples would sprinkle the picture with sparks instead of drawing beams.
        vec2 centre = lightSpaceCoordinates(p).xy;
        float focused = 0.0;
        for (int k = 0; k < 4; ++k) {
            vec4 c = textureLod(caustics, centre + SHAFT_TAPS[k] * texel, 0.0);
            // Only the focused part forms shafts; the even light is the fog's colour already.
            focused += c.g > 0.5 ? min(c.r - 1.0, 2.0) : 0.0;
        }
        focused = max(focused * 0.25, 0.0);
        gathered += focused * exp(-(WATER_LEVEL - p.y) * 0.04 - t * FOG_DENSITY);
    }
    vec3 colour = light.diffuse * vec3(0.55, 0.85, 0.95);
    return colour * gathered * stepLength / SHAFT_REACH * SHAFT_STRENGTH * sun;
}

void main()
{
    vec2 uv = TexCoords;
    bool under = cameraUnderwater();

    vec3 scenePos = texture(gPosition, uv).xyz;
    vec3 sceneNormal = texture(gNormal, uv).xyz;
    vec4 waterPos = texture(gWaterPosition, uv);
    vec4 waterNormal = texture(gWaterNormal, uv);
    float sceneDistance = hasGeometry(sceneNormal) ? distance(viewPos, scenePos) : 1e9;
    float waterDistance = hasGeometry(waterNormal.xyz) ? distance(viewPos, waterPos.xyz) : 1e9;
    bool empty = sceneDistance >= 1e9 && waterDistance >= 1e9;
    // Open sky needs none of the lighting below: the sky box image is the pixel.
    if (empty && !under) {
        FragColor = vec4(texture(background, uv).rgb, 1.0);
        return;
    }

    vec3 average = skyAverage();
    float sun = sunStrength(average);
    if (empty) {
        FragColor = vec4(waterColour(sun), 1.0);
        return;
    }
    vec3 colour;
    float distance;
    if (waterDistance < sceneDistance && waterNormal.w > 0.5) {
        vec3 n = normalize(waterNormal.xyz);
        vec3 tint = texture(gWaterAlbedo, uv).rgb;
        colour = under ? waterFromBelow(waterPos.xyz, n, tint, average, sun)
                       : waterFromAbove(waterPos.xyz, n, tint, average, sun);
        distance = waterDistance;
    } else {
        // An opaque point: the scene, or a pool wall in front of it.
        bool wall = waterDistance < sceneDistance;
        vec3 p = wall ? waterPos.xyz : scenePos;
        vec3 n = normalize(wall ? waterNormal.xyz : sceneNormal);
        vec3 albedo = wall ? texture(gWaterAlbedo, uv).rgb : texture(gAlbedo, uv).rgb;
        float ao = wall ? 1.0 : texture(ssao, uv).r;
        colour = shadeScene(p, n, albedo, ao, normalize(viewPos - p), sun);
        distance = min(sceneDistance, waterDistance);
    }
    vec3 dir = viewDirection(uv);
    // From the air the light is seen through the surface: what hides it is the scene behind.
    bool throughSurface = !under && waterDistance < sceneDistance && waterNormal.w > 0.5;
    colour += pointLightGlow(dir, throughSurface ? sceneDistance : distance);
    if (under)
        colour = fog(colour, distance, sun) + lightShafts(dir, distance, sun);
    FragColor = vec4(colour, 1.0);
}
