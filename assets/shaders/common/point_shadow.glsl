// Reading the point light's shadow cube (cubeShadow.*). Each face holds its own projection's
// window depth (90 degrees, planes POINT_SHADOW_NEAR and POINT_SHADOW_FAR), drawn this frame into
// the range cubeShadowBands[face] (x near, y far); above that range nothing was drawn this frame.
uniform vec2 cubeShadowBands[6];

// A tie between two axes is broken towards the face picked here; the lookup moves by a
// thousandth of a texel.
const float FACE_NUDGE = 1.0 / 1048576.0;

// The band of the face a lookup towards `fromLight` reads, the major axis given. Picked rather
// than indexed: an index that differs between pixels has the rasteriser load it pixel by pixel.
vec2 pointShadowBand(vec3 fromLight, bool onX, bool onY)
{
    vec2 x = fromLight.x < 0.0 ? cubeShadowBands[1] : cubeShadowBands[0];
    vec2 y = fromLight.y < 0.0 ? cubeShadowBands[3] : cubeShadowBands[2];
    vec2 z = fromLight.z < 0.0 ? cubeShadowBands[5] : cubeShadowBands[4];
    return onX ? x : (onY ? y : z);
}

// The window depth (0 at the near plane, 1 at the far one) of the nearest occluder towards
// `fromLight` (1 where nothing was drawn); `major` is the largest of fromLight's coordinates'
// sizes, the face's view depth of the point.
float pointShadowDepth(samplerCube cube, vec3 fromLight, out float major)
{
    // The lookup reads the face of the major axis, whose coordinate is the face's view depth.
    vec3 a = abs(fromLight);
    bool onX = a.x >= a.y && a.x >= a.z;
    bool onY = !onX && a.y >= a.z;
    major = max(max(max(a.x, a.y), a.z), 1e-6);
    vec3 dir = fromLight * (1.0 + FACE_NUDGE * vec3(onX, onY, !onX && !onY));
    vec2 band = pointShadowBand(fromLight, onX, onY);
    return min((texture(cube, dir).r - band.x) / (band.y - band.x), 1.0);
}

// Distance from the light to the nearest occluder towards `fromLight` (at least the far plane's
// distance along that ray where nothing was drawn).
float pointShadowOccluder(samplerCube cube, vec3 fromLight)
{
    float major;
    float depth = pointShadowDepth(cube, fromLight, major);
    float viewDepth = POINT_SHADOW_NEAR * POINT_SHADOW_FAR
                      / (POINT_SHADOW_FAR - depth * (POINT_SHADOW_FAR - POINT_SHADOW_NEAR));
    return viewDepth * length(fromLight) / major;
}

// Whether the point `current` away from the light at `fromLight` lies more than `bias` behind
// the nearest occluder: (current - bias) against pointShadowOccluder's distance, both sides
// multiplied by the positive denominators so that no division is left.
bool pointShadowBehind(samplerCube cube, vec3 fromLight, float current, float bias)
{
    float major;
    float depth = pointShadowDepth(cube, fromLight, major);
    // At least POINT_SHADOW_NEAR, since the depth is at most 1.
    float viewDepthBelow = POINT_SHADOW_FAR - depth * (POINT_SHADOW_FAR - POINT_SHADOW_NEAR);
    return (current - bias) * major * viewDepthBelow > POINT_SHADOW_NEAR * POINT_SHADOW_FAR * current;
}
