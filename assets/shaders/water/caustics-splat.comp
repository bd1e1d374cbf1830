#version 450 core
// Caustics, second pass: each cell of the surface mesh is two triangles between the landing
// points of caustics-rays.comp; every target texel whose centre lies in a triangle takes its
// intensity, the ratio of the triangle's light-space area through flat water to its area after
// refraction (the same light spread over a smaller patch is brighter). Where triangles overlap,
// the one nearest the light wins, as under a depth test. The triangles are small (a few texels
// across), so each invocation walks its own cell instead of handing 130 000 triangles to the
// rasteriser, whose triangle setup runs on one thread. Small groups share the uneven work (a
// cell's walk grows with the area its light lands on) out more evenly between threads.
layout(local_size_x = 8, local_size_y = 8) in;

uniform ivec2 gridSize;    // vertices of the surface mesh along x and z
uniform int targetSize;    // texels of the caustics target along each side

// What caustics-rays.comp wrote, read as a buffer texture: the software rasteriser fetches
// texels for all invocations of a batch at once but loads from a storage buffer one by one.
uniform samplerBuffer landings;
// Per target texel, row by row: the depth from the light of the nearest triangle that covers
// it (high 15 bits, [0, 1]) and the triangle's number (low 17 bits: two per cell, cell by
// cell); all ones where no light landed. Where the light folds over itself, triangles on the
// same receiver tie in depth and the first one wins, as the first one drawn would.
layout(std430, binding = 1) buffer Splat
{
    uint splat[];
};
// Per cell: the intensities of its two triangles, for caustics.frag to read for the texels
// they won (as one float per triangle).
layout(std430, binding = 2) writeonly buffer Intensities
{
    vec2 intensities[];
};

const float MAX_INTENSITY = 8.0;
// Vertices are snapped to 1/16 of a texel, so the edge tests are exact integers: a texel
// centre on an edge shared by two triangles goes to exactly one of them.
const int SUBTEXEL_BITS = 4;
const int SUBTEXELS = 1 << SUBTEXEL_BITS;
// A triangle wider than this is a broken ray, not light: walking it would stall the pass, and
// the snapped edge products stay far inside 32 bits.
const float MAX_SPAN = 128.0;
const uint NOTHING = 0xffffffffu;

// A triangle ready for the edge tests: counter-clockwise snapped corners, the light-space depth
// at each, and per edge the smallest edge value that still covers a texel centre.
struct Triangle {
    ivec2 p0, p1, p2;
    vec3 z;
    ivec3 bias;
    uint number;
    bool drawn;
};

int edge(ivec2 a, ivec2 b, ivec2 q)
{
    ivec2 d = b - a;
    return d.x * (q.y - a.y) - d.y * (q.x - a.x);
}

// Texel centres exactly on an edge belong to the triangle when the edge is a left or a top one
// (the triangle turns counter-clockwise), the rule rasterisers use.
int bias(ivec2 a, ivec2 b)
{
    ivec2 d = b - a;
    return d.y < 0 || (d.y == 0 && d.x < 0) ? 0 : 1;
}

// `s0`..`s2` are the corners in texels, `p0`..`p2` the same snapped; `after` is twice the
// signed area after refraction.
Triangle setUp(uint number, vec2 s0, vec2 s1, vec2 s2, ivec2 p0, ivec2 p1, ivec2 p2, vec3 z, float after)
{
    Triangle t;
    t.number = number;
    vec2 lowest = min(s0, min(s1, s2)), highest = max(s0, max(s1, s2));
    // Written so that a corner that is not a number leaves the triangle out too.
    t.drawn = after != 0.0 && all(lessThanEqual(highest - lowest, vec2(MAX_SPAN))) &&
              all(greaterThanEqual(highest, vec2(0.0))) && all(lessThanEqual(lowest, vec2(targetSize)));
    t.p0 = p0;
    t.p1 = after < 0.0 ? p2 : p1;
    t.p2 = after < 0.0 ? p1 : p2;
    t.z = after < 0.0 ? z.xzy : z;
    t.bias = ivec3(bias(t.p1, t.p2), bias(t.p2, t.p0), bias(t.p0, t.p1));
    return t;
}

// What the triangle leaves at the texel centre `q` (in sixteenths), or NOTHING.
uint cover(Triangle t, ivec2 q)
{
    ivec3 w = ivec3(edge(t.p1, t.p2, q), edge(t.p2, t.p0, q), edge(t.p0, t.p1, q));
    int sum = w.x + w.y + w.z;
    if (!t.drawn || any(lessThan(w, t.bias)) || sum <= 0)
        return NOTHING;
    float depth = dot(vec3(w), t.z) / float(sum) * 0.5 + 0.5;
    uint quantised = uint(clamp(depth, 0.0, 1.0) * 32766.0 + 0.5);
    return (quantised << 17) | t.number;
}

float area(vec2 a, vec2 b, vec2 c)
{
    vec2 ab = b - a, ac = c - a;
    return ab.x * ac.y - ab.y * ac.x;
}

void main()
{
    ivec2 cell = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(cell, gridSize - 1)))
        return;
    int k = cell.y * gridSize.x + cell.x;
    int w = gridSize.x;
    // The cell's corners: a = (i, j), b = (i, j + 1), c = (i + 1, j), d = (i + 1, j + 1).
    vec4 la = texelFetch(landings, 2 * k), lb = texelFetch(landings, 2 * (k + w));
    vec4 lc = texelFetch(landings, 2 * (k + 1)), ld = texelFetch(landings, 2 * (k + w + 1));
    vec2 fa = texelFetch(landings, 2 * k + 1).xy, fb = texelFetch(landings, 2 * (k + w) + 1).xy;
    vec2 fc = texelFetch(landings, 2 * (k + 1) + 1).xy, fd = texelFetch(landings, 2 * (k + w + 1) + 1).xy;
    // The two triangles (a, b, c) and (c, b, d).
    float after0 = area(la.xy, lb.xy, lc.xy), after1 = area(lc.xy, lb.xy, ld.xy);
    float before0 = abs(area(fa, fb, fc)), before1 = abs(area(fc, fb, fd));
    intensities[cell.y * (gridSize.x - 1) + cell.x] =
        clamp(vec2(before0, before1) / abs(vec2(after0, after1)), 0.0, MAX_INTENSITY);

    // Texel (x, y) covers [x, x + 1) of the target's side; NDC -1..1 spans the target.
    float scale = 0.5 * float(targetSize);
    vec2 sa = la.xy * scale + scale, sb = lb.xy * scale + scale;
    vec2 sc = lc.xy * scale + scale, sd = ld.xy * scale + scale;
    ivec2 pa = ivec2(round(sa * SUBTEXELS)), pb = ivec2(round(sb * SUBTEXELS));
    ivec2 pc = ivec2(round(sc * SUBTEXELS)), pd = ivec2(round(sd * SUBTEXELS));
    uint first = 2u * uint(cell.y * (gridSize.x - 1) + cell.x);
    Triangle t0 = setUp(first, sa, sb, sc, pa, pb, pc, vec3(la.z, lb.z, lc.z), after0);
    Triangle t1 = setUp(first + 1u, sc, sb, sd, pc, pb, pd, vec3(lc.z, lb.z, ld.z), after1);

    // The texels whose centres (x + 1/2) lie within the snapped corners of the triangles drawn;
    // the shifts round towards minus infinity, also below zero.
    ivec2 lowest = ivec2(1 << 30), highest = ivec2(-(1 << 30));
    if (t0.drawn) {
        lowest = min(lowest, min(pa, min(pb, pc)));
        highest = max(highest, max(pa, max(pb, pc)));
    }
    if (t1.drawn) {
        lowest = min(lowest, min(pc, min(pb, pd)));
        highest = max(highest, max(pc, max(pb, pd)));
    }
    ivec2 low = max((lowest - SUBTEXELS / 2 + SUBTEXELS - 1) >> SUBTEXEL_BITS, ivec2(0));
    ivec2 high = min((highest - SUBTEXELS / 2) >> SUBTEXEL_BITS, ivec2(targetSize - 1));
    // One walk for both triangles: each texel takes the nearer of the two before the one atomic
    // operation, which costs as much as the rest of the texel's work. The box is walked as one
    // loop, so a batch of invocations runs for its largest box rather than for its tallest
    // times its widest.
    ivec2 span = max(high - low + 1, ivec2(0));
    int count = span.x * span.y;
    int x = low.x, y = low.y;
    for (int i = 0; i < count; ++i) {
        ivec2 q = ivec2(x, y) * SUBTEXELS + SUBTEXELS / 2;
        uint nearest = min(cover(t0, q), cover(t1, q));
        if (nearest != NOTHING)
            atomicMin(splat[y * targetSize + x], nearest);
        bool wrap = x == high.x;
        x = wrap ? low.x : x + 1;
        y = wrap ? y + 1 : y;
    }
}
