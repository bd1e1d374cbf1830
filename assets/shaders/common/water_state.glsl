// Decoding the water state texture (RGBA32F, 256 x 256): r = height offset in mesh units,
// g = vertical velocity, b/a = x/z of the unit surface normal. Texel (i, j) belongs to texture
// coordinate (i / 256, j / 256), so coordinates are scaled by the size, not offset by half a
// texel. Fetches are manual so the result does not depend on the texture's filter settings,
// but for waterStateFiltered.
vec4 waterTexel(sampler2D state, ivec2 texel)
{
    ivec2 size = textureSize(state, 0);
    return texelFetch(state, clamp(texel, ivec2(0), size - 1), 0);
}

// The state at the texel of a mesh vertex.
vec4 waterStateAtVertex(sampler2D state, vec2 uv)
{
    vec2 size = vec2(textureSize(state, 0));
    return waterTexel(state, ivec2(floor(uv * size + 0.5)));
}

// Bilinear state between the vertices, for per-pixel normals, through a sampler that filters
// linearly and clamps to the edge (the one fetch that is not manual: one filtered tap costs the
// software rasteriser about half of four fetches and their weights). The sampler weighs texels
// by their centres, half a texel above their coordinates here.
vec4 waterStateFiltered(sampler2D filtered, vec2 uv)
{
    return texture(filtered, uv + 0.5 / vec2(textureSize(filtered, 0)));
}

vec3 waterNormal(vec4 state)
{
    vec2 xz = state.ba;
    return normalize(vec3(xz.x, sqrt(max(0.0, 1.0 - dot(xz, xz))), xz.y));
}

// The range of the simulated motion, far beyond anything a drop of the schedule makes (heights
// of a few hundredths). A runaway or non-finite value is the one thing the wave equation never
// recovers from: it reaches every neighbour within a few steps and stays. So every pass that
// writes a height or a velocity keeps it in range: a finite value beyond it is held at its
// edge, and an infinite one or NaN (for which every comparison is false) becomes rest, so a
// poisoned surface is calm again after one step.
const float MAX_WATER_HEIGHT = 0.25;
const float MAX_WATER_VELOCITY = 25.0;

float waterBounded(float value, float limit)
{
    if (abs(value) <= limit)
        return value;
    if (abs(value) <= uintBitsToFloat(0x7f7fffffu)) // the largest finite float
        return sign(value) * limit;
    return 0.0;
}

// A texel's height with one drop added: a smooth cosine bump of height drop.w at drop.xy,
// falling to 0 at radius drop.z (both in texture coordinates), where the texel sits at
// `position`. Strict, so a radius of 0 touches nothing and never divides by zero. The drop pass
// and the step with its drops share it, so both give the same heights to the last bit.
float waterDropped(float height, vec2 position, vec4 drop)
{
    float d = distance(position, drop.xy);
    if (d < drop.z)
        height += drop.w * 0.5 * (1.0 + cos(3.14159265 * d / drop.z));
    return height;
}
