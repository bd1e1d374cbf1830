// Light shafts under the water: what the gathering pass (shafts.frag) and the lighting pass
// (main.frag) agree on. Needs constants.glsl.
//
// The shafts are gathered along each ray at a quarter of the window's size, not up to what the
// pixel shows but up to four fixed distances, one per channel; the lighting pass reads the ray
// of its pixel, filtered, and takes the value at its own distance. So an edge in depth (a fish
// before the far wall) stays sharp without joining neighbours by depth.

const float FOG_DENSITY = 0.025;  // per world unit, seen from under the surface
const float SHAFT_REACH = 30.0;   // world units of water the shafts are gathered over
const float SHAFT_STRENGTH = 2.0;
// The distances of the four channels: a quarter of the reach apart.
const float SHAFT_SEGMENT = SHAFT_REACH / 4.0;

// The light gathered along a ray up to `distance`, from the light gathered up to the four
// channel distances: the ray starts with none, and between two channels it grows evenly.
float shaftLightAt(vec4 gathered, float distance)
{
    float segments = min(distance, SHAFT_REACH) / SHAFT_SEGMENT;
    vec4 growth = gathered - vec4(0.0, gathered.xyz);
    return dot(clamp(vec4(segments) - vec4(0.0, 1.0, 2.0, 3.0), 0.0, 1.0), growth);
}

// The shafts' target may hold the image cut into pieces, so that the rasteriser spreads a small
// one over more threads (LightShafts): `arrangement` is a piece's size and the image's, in texels
// ("shaftsLayout").
// Piece (i, j) lies in the target's 64 x 64 tile (i, j), one texel in from its corner, with a
// border of the texels around it, so a filtered read inside a piece takes the same four texels
// as in the whole image. An image left whole is one piece with no border.
vec2 shaftsPieces(vec4 arrangement)
{
    return ceil(arrangement.zw / arrangement.xy);
}

// What the lookup below needs of an arrangement, worked out once a frame (main.vert) rather
// than at every pixel.
struct ShaftsLookup {
    vec2 imageSize;      // the image's size in texels
    vec2 perPiece;       // 1 / a piece's size
    vec2 lastPiece;      // the pieces' count less one
    vec2 pieceStep;      // how far the target moves a piece on from where the image has it
    vec2 corner;         // one texel in from the tile's corner where cut, else none
    vec2 perTarget;      // 1 / the target's size
};

ShaftsLookup shaftsLookup(vec4 arrangement)
{
    vec2 pieces = shaftsPieces(arrangement);
    bool cut = any(greaterThan(pieces, vec2(1.0)));
    return ShaftsLookup(arrangement.zw, 1.0 / arrangement.xy, pieces - 1.0,
                        cut ? 64.0 - arrangement.xy : vec2(0.0), vec2(cut ? 1.0 : 0.0),
                        1.0 / (cut ? pieces * 64.0 : arrangement.zw));
}

// Where the target holds the image's texture coordinate `uv`, as a texture coordinate of the
// target.
vec2 shaftsTargetAt(vec2 uv, ShaftsLookup lookup)
{
    vec2 texel = uv * lookup.imageSize;
    vec2 piece = clamp(floor(texel * lookup.perPiece), vec2(0.0), lookup.lastPiece);
    return (texel + piece * lookup.pieceStep + lookup.corner) * lookup.perTarget;
}
