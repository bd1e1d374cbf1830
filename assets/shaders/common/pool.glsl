// The pool: tile pattern of its walls and rays traced against its inside. Needs constants.glsl.

const float TILE_SIZE = 1.0;
const float GROUT_WIDTH = 0.05;
const vec3 TILE_COLOUR = vec3(0.80, 0.90, 0.93);
const vec3 GROUT_COLOUR = vec3(0.35, 0.42, 0.45);

// The two world coordinates that run along a face, picked by the dominant normal axis.
vec2 faceCoordinates(vec3 p, vec3 n)
{
    vec3 a = abs(n);
    if (a.x > a.y && a.x > a.z)
        return p.zy;
    if (a.z > a.y)
        return p.xy;
    return p.xz;
}

// Pale tiles with darker grout lines, computed from the world position.
vec3 tileAlbedo(vec3 p, vec3 n)
{
    vec2 cell = fract(faceCoordinates(p, n) / TILE_SIZE);
    vec2 edge = min(cell, 1.0 - cell);
    float grout = 1.0 - smoothstep(GROUT_WIDTH * 0.5, GROUT_WIDTH, min(edge.x, edge.y));
    return mix(TILE_COLOUR, GROUT_COLOUR, grout);
}

// The ground object covers the pool floor with sand; rays that meet the floor where the
// screen does not show the ground get this colour (the ground texture's average) with a
// little variation, so the two agree.
const vec3 SAND_COLOUR = vec3(0.86, 0.79, 0.62);

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float valueNoise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

vec3 poolAlbedo(vec3 p, vec3 n)
{
    if (n.y < 0.5)
        return tileAlbedo(p, n);
    float grain = 0.6 * valueNoise(p.xz * 1.3) + 0.4 * valueNoise(p.xz * 5.0);
    return SAND_COLOUR * (0.85 + 0.25 * grain);
}

// Distance along `dir` from a point inside the pool to its walls or floor, with the inward
// normal of what it meets. A ray leaving through the top gets a very large distance.
float poolHit(vec3 origin, vec3 dir, out vec3 normal)
{
    const float FAR = 1e4;
    float t = FAR;
    normal = vec3(0.0, 1.0, 0.0);
    if (abs(dir.x) > 1e-5) {
        float tx = ((dir.x > 0.0 ? POOL_HALF_WIDTH : -POOL_HALF_WIDTH) - origin.x) / dir.x;
        if (tx > 0.0 && tx < t) {
            t = tx;
            normal = vec3(-sign(dir.x), 0.0, 0.0);
        }
    }
    if (abs(dir.z) > 1e-5) {
        float tz = ((dir.z > 0.0 ? POOL_HALF_WIDTH : -POOL_HALF_WIDTH) - origin.z) / dir.z;
        if (tz > 0.0 && tz < t) {
            t = tz;
            normal = vec3(0.0, 0.0, -sign(dir.z));
        }
    }
    if (dir.y < -1e-5) {
        float ty = (POOL_FLOOR - origin.y) / dir.y;
        if (ty > 0.0 && ty < t) {
            t = ty;
            normal = vec3(0.0, 1.0, 0.0);
        }
    }
    return t;
}

// Schlick's approximation of the Fresnel reflectance of water (about 2 % head-on).
float fresnel(float cosTheta)
{
    const float F0 = 0.02;
    return F0 + (1.0 - F0) * pow(1.0 - clamp(cosTheta, 0.0, 1.0), 5.0);
}
