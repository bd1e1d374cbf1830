#version 450 core
// Lighting pass: composes the frame from the scene G-buffer (gbuffer.frag), the water G-buffer
// (water/gbuffer-water.frag, sky/environment.frag), the environment target (env.frag), the
// caustics (water/caustics.frag), the ambient occlusion (ssao_join.frag, r = 1 unoccluded), the
// point-light cube (cubeShadow.frag, each face's window depth) and the sky (sky/skybox.frag).
// Whichever G-buffer is nearer the camera decides what a pixel shows.
//
// The software rasteriser runs every line of this program for every block of pixels, whichever
// way its branches go; only a loop that all pixels of a block have left stops early. So each
// pixel picks the one point it shows (through the surface, mirrored under it, or in front of
// it) and that point is lit once; and the classes of pixel, which a branch cannot tell apart
// cheaply, are drawn by programs of their own, built from this file (see main).
#include "common/constants.glsl"
#include "common/lights.glsl"
#include "common/frame_light.glsl"
#include "common/pool.glsl"
#include "common/shafts.glsl"

in vec2 TexCoords;
in vec3 ViewRay;
// Worked out once a frame by main.vert from the sky box image.
flat in vec3 SkyAverage;
flat in float SunStrength;
// And from the uniforms: what every pixel would otherwise work out again (common/frame_light.glsl).
flat in FrameLight Frame;
flat in ShaftsLookup Shafts;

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
// Not one of the frame's textures: the light shafts this pass gathers first (shafts.frag).
layout(binding = 12) uniform sampler2D shafts;
uniform vec4 shaftsLayout;  // how the shafts' target holds them (common/shafts.glsl)

uniform DirLight light;
uniform PointLight plight[NR_POINT_LIGHTS];
uniform Material material;
uniform mat4 lightSpaceMatrix;
uniform vec2 screenSize;
uniform vec3 viewPos;
uniform mat4 projection;
uniform mat4 view;

#include "common/point_shadow.glsl"
// The faces' bands as the point shadow takes them, worked out once a frame by main.vert.
flat in PointShadowFaces CubeFaces;
#include "common/scene_lighting.glsl"
#include "common/view_ray.glsl"

const float SCATTERING = 0.03;    // per world unit of water travelled
const float SNELL_WINDOW_GAIN = 1.5;
const float GLOW_RADIUS = 0.7;       // world units around the point light
const float GLOW_STRENGTH = 1.6;
const int REFRACTION_STEPS = 12;
const float REFRACTION_THICKNESS = 2.5;  // how deep a surface in the G-buffer is taken to be


// What the water G-buffer shows at a pixel, from its position's w (water/gbuffer-water.frag).
bool waterDrawn(vec4 waterPosition)
{
    return waterPosition.w > 1.5;
}

bool waterSurface(vec4 waterPosition)
{
    return waterPosition.w > 2.5;
}

bool cameraUnderwater()
{
    return viewPos.y < WATER_LEVEL && abs(viewPos.x) < POOL_HALF_WIDTH && abs(viewPos.z) < POOL_HALF_WIDTH;
}

// The sky in a direction, read from the sky box image where the direction is in the picture,
// otherwise (or where the picture shows the sky box below the horizon) the average sky.
vec3 skyColour(vec3 dir, vec3 average)
{
    vec4 clip = projection * vec4(mat3(view) * dir, 0.0);
    vec2 uv = clip.xy / max(clip.w, 1e-3) * 0.5 + 0.5;
    const float margin = 0.002;
    vec2 inside = clamp(uv, vec2(margin), vec2(1.0 - margin));
    float outside = length(uv - inside);
    // A few taps soften the picture: single stars would otherwise smear into streaks.
    const float spread = 0.02;
    vec3 sampled = vec3(0.0);
    for (int k = 0; k < 4; ++k)
        // The sky image repeats at its edges: keep taps inside so none wraps to the far side.
        sampled += texture(background, clamp(inside + (vec2(float(k % 2), float(k / 2)) - 0.5) * spread,
                                             vec2(margin), vec2(1.0 - margin))).rgb;
    sampled *= 0.25;
    float weight = (1.0 - smoothstep(0.0, 0.3, outside)) * smoothstep(0.0, 0.15, viewDirection(inside).y);
    return mix(average, sampled, clip.w <= 1e-3 ? 0.0 : weight);
}

// Open sky needs none of the lighting: the sky box image itself above the water (the pixel's
// own texel), the water's own colour below it.
vec3 openColour(vec2 uv, bool under, float sun)
{
    return under ? Frame.water : texture(background, uv).rgb;
}

// Light from a point `distance` deep in the water, on its way to the surface: absorbed, red
// first, and joined by the light the water scatters towards the eye.
vec3 throughWater(vec3 colour, float distance, vec3 tint, float sun)
{
    vec3 scattered = Frame.water * (1.0 - exp(-distance * SCATTERING));
    return colour * waterTransmittance(distance) * mix(vec3(1.0), tint * 1.5, 0.2) + scattered;
}

// Where a point projects on the screen, from its clip coordinates.
vec2 screenPosition(vec4 clip)
{
    return clip.w > 1e-4 ? clip.xy / clip.w * 0.5 + 0.5 : vec2(-1.0);
}

bool onScreen(vec2 uv)
{
    return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
}

// A point along a ray under the surface, tested against the scene G-buffer where it projects.
struct Probe {
    vec4 scene;   // the G-buffer's position there; w is 0 where nothing was drawn
    bool behind;  // the point lies just behind that surface, as seen from the camera
};

Probe probeScene(vec3 p, vec4 clip)
{
    vec2 uv = screenPosition(clip);
    vec4 scene = texture(gPosition, uv);
    bool drawn = onScreen(uv) && scene.w > 0.5;
    scene.w = drawn ? 1.0 : 0.0;
    // Squared distances where the comparison allows: this runs a dozen times a pixel.
    vec3 toScene = scene.xyz - viewPos;
    float sceneSquared = dot(toScene, toScene);
    vec3 toPoint = p - viewPos;
    float raySquared = dot(toPoint, toPoint);
    float beyondThickness = sqrt(raySquared) - REFRACTION_THICKNESS;
    return Probe(scene, drawn && raySquared > sceneSquared &&
                            (beyondThickness <= 0.0 || beyondThickness * beyondThickness < sceneSquared));
}

// A surface point to be lit, and the way it is seen.
struct Seen {
    vec3 position;
    vec3 normal;
    vec3 albedo;
    float ao;
    vec3 toView;
    float travelled;  // world units of water between it and the surface
    vec2 uv;          // where the scene G-buffer shows it; off screen for a point of the pool
};

const int REFINE_STEPS = 4;

// What is seen under the surface along a ray that leaves the surface point `entry` downwards:
// the pool's wall or floor where it lands. With `search` (the ray was refracted into the water
// from the air) the ray is first marched across the screen against the scene G-buffer (fish,
// shark, ground) and ends on what it meets there; the ground lies on the pool floor, so where
// the ray lands on it, it shows rather than the tiles under it. The crossing is narrowed down
// within the same loop, so the refracted picture does not come out in steps and a pixel that
// crosses nothing pays for no narrowing: the rasteriser runs a loop as long as any pixel of a
// block is still in it, and every line of it at least once.
Seen underwaterPoint(vec3 entry, vec3 dir, bool search)
{
    vec3 wallNormal;
    float tPool = min(poolHit(entry, dir, wallNormal), 80.0);
    vec3 poolPoint = entry + dir * tPool;
    Seen seen = Seen(poolPoint, wallNormal, poolAlbedo(poolPoint, wallNormal), 1.0, -dir, tPool, vec2(-1.0));
    // Points along the ray project linearly in clip space: two products here, none per step.
    vec4 clipEntry = projection * (view * vec4(entry, 1.0));
    vec4 clipDir = projection * (view * vec4(dir, 0.0));
    float before = 0.0;
    float after = tPool;
    vec4 afterScene = vec4(0.0);
    bool crossed = false;
    bool found = false;
    int refined = 0;
    vec4 lastScene = vec4(0.0);
    // Every line here runs for every pixel of a block whichever state it is in, so the states
    // share their updates: a point behind the scene narrows the crossing from after, any other
    // from before. The landing point's test waits until the loop is left.
    for (int i = 1; i <= REFRACTION_STEPS + REFINE_STEPS && search; ++i) {
        float t = crossed ? 0.5 * (before + after) : tPool * float(i) / float(REFRACTION_STEPS);
        Probe probe = probeScene(entry + dir * t, clipEntry + clipDir * t);
        lastScene = probe.scene;
        if (probe.behind) {
            after = t;
            afterScene = probe.scene;
        } else {
            before = t;
        }
        refined += crossed ? 1 : 0;
        crossed = crossed || probe.behind;
        // The last step is the landing point on the pool.
        if (refined == REFINE_STEPS || (!crossed && i == REFRACTION_STEPS))
            break;
    }
    if (search) {
        // Where nothing was crossed, the scene shows at the landing point if it lies there.
        vec3 offLanding = lastScene.xyz - poolPoint;
        found = crossed || (lastScene.w > 0.5 && dot(offLanding, offLanding) < 1.0);
        afterScene = crossed ? afterScene : lastScene;
    }
    if (found) {
        seen.position = afterScene.xyz;
        seen.travelled = crossed ? after : tPool;
        seen.uv = screenPosition(clipEntry + clipDir * seen.travelled);
    }
    return seen;
}

// The sun's reflection on the ripples: a tight core that sparkles on the crests and a wider
// sheen around it, so a glint reads from more than the one exact angle.
vec3 sunGlint(vec3 reflected, float sun)
{
    // Both powers from one logarithm (log2(0) is -inf, which exp2 takes to 0 as pow would).
    float logC = log2(max(dot(reflected, Frame.toSun), 0.0));
    float core = exp2(2000.0 * logC) * 6.0;
    float sheen = exp2(120.0 * logC) * 0.35;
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

vec3 fog(vec3 colour, float distance, float sun)
{
    return mix(Frame.water, colour, exp(-distance * FOG_DENSITY));
}

// The point light itself, a soft halo around its position where nothing nearer hides it. Seen
// from the air it shines through the water above it.
vec3 pointLightGlow(vec3 dir, float visible, bool under)
{
    vec3 toLight = Frame.toPointLight;
    float along = dot(toLight, dir);
    if (along <= 0.0 || along > visible)
        return vec3(0.0);
    vec3 missed = toLight - dir * along;
    float missSquared = dot(missed, missed) * (1.0 / (GLOW_RADIUS * GLOW_RADIUS));
    vec3 glow = plight[0].diffuse * (GLOW_STRENGTH * exp(-missSquared) / (1.0 + missSquared * 4.0));
    return under ? glow : glow * waterTransmittance(max(WATER_LEVEL - plight[0].position.y, 0.0));
}

// Sunlight scattered towards the eye from the water between the camera and what it sees,
// gathered along this pixel's ray by shafts.frag.
vec3 lightShafts(vec2 uv, float distance, float sun)
{
    float gathered = shaftLightAt(textureLod(shafts, shaftsTargetAt(uv, Shafts), 0.0), distance);
    return Frame.sunLight * (vec3(0.55, 0.85, 0.95) * (gathered * (SHAFT_STRENGTH / SHAFT_REACH)));
}

// The classes of pixel, which differ widely in cost: open sky, a point in front (the scene,
// or a pool wall in front of it), and the water's surface. Renderer::renderLighting first
// draws this program with LIGHTING_CLASSIFY, which writes each pixel's class as its depth,
// then once per class (LIGHTING_OPEN, LIGHTING_SCENE, LIGHTING_WALL and LIGHTING_SURFACE, the
// last three with LIGHTING_UNDER or LIGHTING_ABOVE), each at its class's depth under an equal
// depth test: a block of pixels that is all of other classes is never shaded, so each pays
// for its own class alone, and a point in front reads only the G-buffer it is in. Whether the
// camera is under the water is the same for the whole frame, yet a branch on it would still
// run both sides; so it is part of the class, and the programs for the other side draw nothing.
// Each class draw has a cost of its own beyond its pixels (it waits for the one before and
// tests every block it covers), so for a camera under the water, where the surface and open
// sky hold few pixels, Renderer::renderLighting draws LIGHTING_CLASSIFY_FRONT (with
// LIGHTING_UNDER) instead of the classifier: it writes each pixel's class as its depth and
// lights every pixel as a point in front, scene or wall (open sky as open sky), and only the
// surface is drawn again over its own pixels.
// Built without a class, it draws every pixel at once.
// Depths of the classes: fractions of a power of two, so each is exactly the same number
// whether written by the classifier or given as a depth range. Renderer::renderLighting draws
// at the same.
const float SCENE_DEPTH = 0.0;
const float WALL_DEPTH = 0.25;
const float OPEN_DEPTH = 0.5;
const float SURFACE_DEPTH = 1.0;
// Added to the depth of a point in front, taken from that of the surface, for a camera above
// the water.
const float ABOVE_OFFSET = 0.125;

#if defined(LIGHTING_SCENE) || defined(LIGHTING_WALL)
#define LIGHTING_FRONT
#endif
#if defined(LIGHTING_CLASSIFY) || defined(LIGHTING_CLASSIFY_FRONT)
#define LIGHTING_WRITES_CLASS
#endif

void main()
{
    vec2 uv = TexCoords;
    bool under = cameraUnderwater();
#if defined(LIGHTING_UNDER)
    under = true;
#elif defined(LIGHTING_ABOVE)
    under = false;
#endif
    vec3 average = SkyAverage;
    float sun = SunStrength;
#if defined(LIGHTING_OPEN)
    FragColor = vec4(openColour(uv, under, sun), 1.0);
    return;
#endif

#if defined(LIGHTING_WALL)
    // A pool wall is in front: the scene G-buffer is not seen here.
    vec4 scenePos = vec4(0.0);
#else
    vec4 scenePos = texture(gPosition, uv);
#endif
#if defined(LIGHTING_SCENE)
    // The scene is in front: the water G-buffer is not seen here.
    vec4 waterPos = vec4(0.0);
    vec4 waterNormal = vec4(0.0);
#else
    vec4 waterPos = texture(gWaterPosition, uv);
#if defined(LIGHTING_CLASSIFY) || defined(LIGHTING_CLASSIFY_FRONT)
    // The classes follow from the positions alone: one texture less for every pixel.
    vec4 waterNormal = vec4(0.0);
#else
    vec4 waterNormal = texture(gWaterNormal, uv);
#endif
#endif
    float sceneDistance = scenePos.w > 0.5 ? distance(viewPos, scenePos.xyz) : 1e9;
    float waterDistance = waterDrawn(waterPos) ? distance(viewPos, waterPos.xyz) : 1e9;
    bool empty = sceneDistance >= 1e9 && waterDistance >= 1e9;
    bool surface = waterDistance < sceneDistance && waterSurface(waterPos);
    bool wall = !surface && waterDistance < sceneDistance;
    vec3 dir = normalize(ViewRay);
#if defined(LIGHTING_WRITES_CLASS)
    float above = under ? 0.0 : ABOVE_OFFSET;
    gl_FragDepth = empty ? OPEN_DEPTH : surface ? SURFACE_DEPTH - 2.0 * above : (wall ? WALL_DEPTH : SCENE_DEPTH) + above;
#endif
#if defined(LIGHTING_CLASSIFY)
    // Writes the class alone (Renderer::renderLighting masks the colour): every pixel is drawn
    // again by its class, open sky too, so no pixel here pays for the sky image's tap.
    return;
#elif defined(LIGHTING_CLASSIFY_FRONT)
    // The surface's program draws over its pixels; what is lit here is thrown away there.
    surface = false;
    // Only a wall shows the water G-buffer's normal and colour here. Every pixel reads them,
    // but the others all read one texel, which stays in the cache.
    vec2 waterAt = wall ? uv : vec2(0.0);
    waterNormal = texture(gWaterNormal, waterAt);
#elif defined(LIGHTING_FRONT)
    empty = false;
    surface = false;
#elif defined(LIGHTING_SURFACE)
    empty = false;
    surface = true;
    wall = false;
#endif
#if defined(LIGHTING_SCENE)
    wall = false;
    vec3 waterAlbedo = vec3(0.0);  // the scene's own albedo is read below
#elif defined(LIGHTING_CLASSIFY_FRONT)
    vec3 waterAlbedo = texture(gWaterAlbedo, waterAt).rgb;
#else
    vec3 waterAlbedo = texture(gWaterAlbedo, uv).rgb;
#endif
#if defined(LIGHTING_WALL)
    wall = true;
#endif
    bool fromAbove = surface && !under;
    vec3 n = normalize(waterNormal.xyz);
    vec3 v = normalize(waterPos.xyz - viewPos);

    // From above: the pool seen refracted through the surface. From below: the pool mirrored in
    // it (what the surface reflects beyond the critical angle). Otherwise the point in front:
    // the scene, or a pool wall in front of it. Every pixel reads the scene G-buffer once, where
    // its point is.
    Seen seen;
    if (surface) {
        vec3 down = under ? reflect(v, -n) : refract(v, n, 1.0 / WATER_IOR);
        seen = underwaterPoint(waterPos.xyz, down, fromAbove);
    } else {
        seen.position = wall ? waterPos.xyz : scenePos.xyz;
        seen.albedo = waterAlbedo;
        seen.normal = waterNormal.xyz;
        seen.ao = 1.0;
        // The point lies on this pixel's ray.
        seen.toView = -dir;
        seen.travelled = 0.0;
        seen.uv = wall ? vec2(-1.0) : uv;
    }
    if (seen.uv.x >= 0.0) {
        seen.normal = texture(gNormal, seen.uv).xyz;
        seen.albedo = texture(gAlbedo, seen.uv).rgb;
        seen.ao = texture(ssao, seen.uv).r;
    }
    seen.normal = normalize(seen.normal);
    vec3 colour = shadeScene(seen.position, seen.normal, seen.albedo, seen.ao, seen.toView, sun);

    // From above the sky is reflected (never from below the horizon); from below it is seen
    // through Snell's window, where refraction is possible at all.
    vec3 reflectedAbove = reflect(v, n);
    reflectedAbove.y = abs(reflectedAbove.y);
    vec3 refractedBelow = refract(v, -n, WATER_IOR);
    bool window = dot(refractedBelow, refractedBelow) >= 0.5;
    vec3 skyDir = under ? refractedBelow : reflectedAbove;
    vec3 sky = skyColour(skyDir, average);
    if (surface) {
        vec3 tint = waterAlbedo;
        vec3 transported = throughWater(colour, seen.travelled, tint, sun);
        vec3 glint = sunGlint(skyDir, sun);
        if (!under) {
            float f = reflectanceFromAir(dot(-v, n));
            colour = mix(transported, sky, f) + glint;
        } else if (window) {
            // From the denser side Schlick's curve takes the angle of the transmitted ray:
            // reflectance climbs to 1 at the critical angle, where Snell's window ends. The
            // window is the brightest thing under water: the whole sky squeezed into one cone,
            // with the sun in it.
            float f = fresnel(dot(refractedBelow, n));
            vec3 through = sky * mix(vec3(1.0), tint * 1.5, 0.3) * SNELL_WINDOW_GAIN + glint * 2.0;
            colour = mix(through, transported, f);
        } else {
            colour = transported;
        }
    }
    float distance = surface ? waterDistance : min(sceneDistance, waterDistance);
    // From the air the light is seen through the surface: what hides it is the scene behind.
    colour += pointLightGlow(dir, fromAbove ? sceneDistance : distance, under);
    if (under)
        colour = fog(colour, distance, sun) + lightShafts(uv, distance, sun);
    if (empty)
        colour = openColour(uv, under, sun);
    FragColor = vec4(colour, 1.0);
}
