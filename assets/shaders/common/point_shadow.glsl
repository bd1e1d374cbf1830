// Reading the point light's shadow cube (cubeShadow.*). Each face holds its own projection's
// window depth (90 degrees, planes POINT_SHADOW_NEAR and POINT_SHADOW_FAR), drawn this frame into
// the range cubeShadowBands[face] (x near, y far); above that range nothing was drawn this frame.
uniform vec2 cubeShadowBands[6];

// A tie between two axes is broken towards the face picked here; the lookup moves by a
// thousandth of a texel.
const float FACE_NUDGE = 1.0 / 1048576.0;

// The direction to look the cube up towards `fromLight`, nudged so that the lookup reads the
// face of the major axis picked here (onX, onY, else z), and `major`, the largest of
// fromLight's coordinates' sizes: the face's view depth of the point.
vec3 pointShadowLookup(vec3 fromLight, out bool onX, out bool onY, out float major)
{
    vec3 a = abs(fromLight);
    onX = a.x >= a.y && a.x >= a.z;
    onY = !onX && a.y >= a.z;
    major = max(max(max(a.x, a.y), a.z), 1e-6);
    const float nudged = 1.0 + FACE_NUDGE;
    return vec3(onX ? fromLight.x * nudged : fromLight.x, onY ? fromLight.y * nudged : fromLight.y,
                onX || onY ? fromLight.z : fromLight.z * nudged);
}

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
// `fromLight` (1 where nothing was drawn); `major` as pointShadowLookup gives it.
float pointShadowDepth(samplerCube cube, vec3 fromLight, out float major)
{
    bool onX;
    bool onY;
    vec3 dir = pointShadowLookup(fromLight, onX, onY, major);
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

// The faces' bands as pointShadowBehind takes them, worked out once a frame (main.vert): per
// axis, of the face on its positive and on its negative side. A window depth d read from a face
// of band (x, y) is min((d - x) / (y - x), 1) of the way from the near to the far plane, so
// POINT_SHADOW_FAR less that times (FAR - NEAR) is max(offset - d * scale, POINT_SHADOW_NEAR)
// with the two below. Picked and divided out at every pixel, the bands cost the lighting at
// 1280 x 720 about 4 % of its time.
struct PointShadowFaces {
    vec3 offsetPositive;  // POINT_SHADOW_FAR + x * scale
    vec3 offsetNegative;
    vec3 scalePositive;   // (POINT_SHADOW_FAR - POINT_SHADOW_NEAR) / (y - x)
    vec3 scaleNegative;
};

PointShadowFaces pointShadowFaces()
{
    PointShadowFaces faces;
    for (int axis = 0; axis < 3; ++axis) {
        vec2 positive = cubeShadowBands[2 * axis];
        vec2 negative = cubeShadowBands[2 * axis + 1];
        faces.scalePositive[axis] = (POINT_SHADOW_FAR - POINT_SHADOW_NEAR) / (positive.y - positive.x);
        faces.scaleNegative[axis] = (POINT_SHADOW_FAR - POINT_SHADOW_NEAR) / (negative.y - negative.x);
        faces.offsetPositive[axis] = POINT_SHADOW_FAR + positive.x * faces.scalePositive[axis];
        faces.offsetNegative[axis] = POINT_SHADOW_FAR + negative.x * faces.scaleNegative[axis];
    }
    return faces;
}

// Whether the point `current` away from the light at `fromLight` lies more than `bias` behind
// the nearest occluder: (current - bias) against pointShadowOccluder's distance, both sides
// multiplied by the positive denominators so that no division is left.
bool pointShadowBehind(samplerCube cube, vec3 fromLight, float current, float bias, PointShadowFaces faces)
{
    bool onX;
    bool onY;
    float major;
    vec3 dir = pointShadowLookup(fromLight, onX, onY, major);
    bvec3 negative = lessThan(fromLight, vec3(0.0));
    vec3 offsets = mix(faces.offsetPositive, faces.offsetNegative, negative);
    vec3 scales = mix(faces.scalePositive, faces.scaleNegative, negative);
    float offset = onX ? offsets.x : (onY ? offsets.y : offsets.z);
    float scale = onX ? scales.x : (onY ? scales.y : scales.z);
    // POINT_SHADOW_FAR - depth * (FAR - NEAR), at least POINT_SHADOW_NEAR as the depth is at most 1.
    float viewDepthBelow = max(offset - texture(cube, dir).r * scale, POINT_SHADOW_NEAR);
    return (current - bias) * major * viewDepthBelow > POINT_SHADOW_NEAR * POINT_SHADOW_FAR * current;
}
