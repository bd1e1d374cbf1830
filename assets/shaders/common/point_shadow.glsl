// Reading the point light's shadow cube (cubeShadow.*). Each face holds its own projection's
// window depth (90 degrees, planes POINT_SHADOW_NEAR and POINT_SHADOW_FAR), drawn this frame into
// the range cubeShadowBands[face] (x near, y far); above that range nothing was drawn this frame.
uniform vec2 cubeShadowBands[6];

// A tie between two axes is broken towards the face picked here; the lookup moves by a
// thousandth of a texel.
const float FACE_NUDGE = 1.0 / 1048576.0;

// Distance from the light to the nearest occluder towards `fromLight` (at least the far plane's
// distance along that ray where nothing was drawn).
float pointShadowOccluder(samplerCube cube, vec3 fromLight)
{
    // The lookup reads the face of the major axis, whose coordinate is the face's view depth.
    vec3 a = abs(fromLight);
    bool onX = a.x >= a.y && a.x >= a.z;
    bool onY = !onX && a.y >= a.z;
    int axis = onX ? 0 : (onY ? 1 : 2);
    float major = max(onX ? a.x : (onY ? a.y : a.z), 1e-6);
    int face = 2 * axis + (fromLight[axis] < 0.0 ? 1 : 0);
    vec3 dir = fromLight * (1.0 + FACE_NUDGE * vec3(equal(ivec3(axis), ivec3(0, 1, 2))));
    vec2 band = cubeShadowBands[face];
    float depth = min((texture(cube, dir).r - band.x) / (band.y - band.x), 1.0);
    float viewDepth = POINT_SHADOW_NEAR * POINT_SHADOW_FAR
                      / (POINT_SHADOW_FAR - depth * (POINT_SHADOW_FAR - POINT_SHADOW_NEAR));
    return viewDepth * length(fromLight) / major;
}
