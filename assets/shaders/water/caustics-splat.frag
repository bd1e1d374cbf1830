#version 450 core
// Caustics, second pass: each cell of the surface mesh is two triangles between the landing
// points of caustics-rays.comp; every target texel whose centre lies in a triangle takes its
// intensity, the ratio of the triangle's light-space area through flat water to its area after
// refraction (the same light spread over a smaller patch is brighter). Where triangles overlap,
// the one nearest the light wins, as under a depth test. The triangles are small (a few texels
// across), so each fragment walks its own cell instead of handing 130 000 triangles to the
// rasteriser, whose triangle setup runs on one thread.
// A fragment is a cell: the cells come in blocks of 32 x 32, each block in the corner of a
// 64 x 64 tile of its own (caustics-splat.vert). The software rasteriser hands out whole tiles
// to its threads as each one finishes the last, so the uneven work (a cell's walk grows with
// the area its light lands on) is shared out in 64 pieces; a compute dispatch gives each thread
// one fixed run of groups, and a thread that starts late holds the whole pass up.
uniform ivec2 gridSize;    // vertices of the surface mesh along x and z
uniform int targetSize;    // texels of the caustics target along each side
// The texels the pool can light (x and y from, x and y to, exclusive): light landing beyond
// them would fall outside the pool, and the resolve does not read there.
uniform ivec4 region;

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

const int BLOCK = 32; // cells along each side of a block
const int TILE = 64;  // pixels along each side of a block's tile
const float MAX_INTENSITY = 8.0;
// Vertices are snapped to 1/16 of a texel, so the edge tests are exact integers: a texel
// centre on an edge shared by two triangles goes to exactly one of them.
const int SUBTEXEL_BITS = 4;
const int SUBTEXELS = 1 << SUBTEXEL_BITS;
// A triangle wider than this is a broken ray, not light: walking it would stall the pass, and
// the snapped edge products stay far inside 32 bits.
const float MAX_SPAN = 128.0;
const uint NOTHING = 0xffffffffu;

// A triangle ready for the walk over its cell's box: its edge values at the box's first texel
// centre, less the smallest value that still covers a centre, and their steps from one texel to
// the next along x and y; its depth, already in the splat's units, as a plane over the box. The
// three edge values always sum to twice the snapped area, so a triangle seen from behind or
// flattened to a line is left out once here rather than at every texel.
struct Triangle {
    ivec3 edges;
    ivec3 stepX, stepY;
    vec3 depth; // at the first centre, and its steps along x and y
    uint number;
};

// The edge values at q of the three edges opposite p0, p1 and p2: positive inside when the
// triangle turns counter-clockwise.
ivec3 edgesAt(ivec2 p0, ivec2 p1, ivec2 p2, ivec2 q)
{
    ivec2 d0 = p2 - p1, d1 = p0 - p2, d2 = p1 - p0;
    return ivec3(d0.x * (q.y - p1.y) - d0.y * (q.x - p1.x), d1.x * (q.y - p2.y) - d1.y * (q.x - p2.x),
                 d2.x * (q.y - p0.y) - d2.y * (q.x - p0.x));
}

// Texel centres exactly on an edge belong to the triangle when the edge is a left or a top one
// (the triangle turns counter-clockwise), the rule rasterisers use.
int bias(ivec2 a, ivec2 b)
{
    ivec2 d = b - a;
    return d.y < 0 || (d.y == 0 && d.x < 0) ? 0 : 1;
}

// Whether a triangle with corners `s0`..`s2` in texels and twice the signed area `after` after
// refraction is drawn at all. Written so that a corner that is not a number leaves it out too.
bool drawable(vec2 s0, vec2 s1, vec2 s2, float after)
{
    vec2 lowest = min(s0, min(s1, s2)), highest = max(s0, max(s1, s2));
    return after != 0.0 && all(lessThanEqual(highest - lowest, vec2(MAX_SPAN))) &&
           all(greaterThanEqual(highest, vec2(0.0))) && all(lessThanEqual(lowest, vec2(targetSize)));
}

// `p0`..`p2` are the corners snapped, `origin` the box's first texel centre, in sixteenths.
Triangle setUp(uint number, bool drawn, ivec2 p0, ivec2 p1, ivec2 p2, vec3 z, float after, ivec2 origin)
{
    Triangle t;
    t.number = number;
    if (after < 0.0) {
        ivec2 p = p1;
        p1 = p2;
        p2 = p;
        z = z.xzy;
    }
    ivec3 b = ivec3(bias(p1, p2), bias(p2, p0), bias(p0, p1));
    t.edges = edgesAt(p0, p1, p2, origin) - b;
    t.stepX = SUBTEXELS * ivec3(p1.y - p2.y, p2.y - p0.y, p0.y - p1.y);
    t.stepY = SUBTEXELS * ivec3(p2.x - p1.x, p0.x - p2.x, p1.x - p0.x);
    int sum = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    // A triangle left out covers no centre: its first edge stays far below zero over the box.
    if (!drawn || sum <= 0) {
        t.edges = ivec3(-(1 << 30));
        t.stepX = t.stepY = ivec3(0);
    }
    // Depth from the light, [-1, 1] across the edge values' weights, mapped to [0, 1] and to
    // the splat's 15 bits (+ 1/2 so that truncating rounds).
    vec3 weights = z * (0.5 * 32766.0 / float(max(sum, 1)));
    t.depth = vec3(dot(vec3(t.edges + b), weights) + 0.5 * 32766.0 + 0.5, dot(vec3(t.stepX), weights),
                   dot(vec3(t.stepY), weights));
    return t;
}

// What the triangle leaves at the texel `at` steps from the box's first one, whose edge values
// are `edges`, or NOTHING.
uint cover(Triangle t, ivec3 edges, vec2 at)
{
    if (min(edges.x, min(edges.y, edges.z)) < 0)
        return NOTHING;
    float depth = t.depth.x + at.x * t.depth.y + at.y * t.depth.z;
    return (uint(clamp(depth, 0.0, 32766.5)) << 17) | t.number;
}

float area(vec2 a, vec2 b, vec2 c)
{
    vec2 ab = b - a, ac = c - a;
    return ab.x * ac.y - ab.y * ac.x;
}

void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 inTile = pixel % TILE;
    ivec2 cell = pixel / TILE * BLOCK + inTile;
    if (any(greaterThanEqual(inTile, ivec2(BLOCK))) || any(greaterThanEqual(cell, gridSize - 1)))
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
    // The texels whose centres (x + 1/2) lie within the snapped corners of the triangles drawn;
    // the shifts round towards minus infinity, also below zero.
    bool drawn0 = drawable(sa, sb, sc, after0), drawn1 = drawable(sc, sb, sd, after1);
    ivec2 lowest = ivec2(1 << 30), highest = ivec2(-(1 << 30));
    if (drawn0) {
        lowest = min(lowest, min(pa, min(pb, pc)));
        highest = max(highest, max(pa, max(pb, pc)));
    }
    if (drawn1) {
        lowest = min(lowest, min(pc, min(pb, pd)));
        highest = max(highest, max(pc, max(pb, pd)));
    }
    ivec2 low = max((lowest - SUBTEXELS / 2 + SUBTEXELS - 1) >> SUBTEXEL_BITS, region.xy);
    ivec2 high = min((highest - SUBTEXELS / 2) >> SUBTEXEL_BITS, region.zw - 1);
    ivec2 origin = low * SUBTEXELS + SUBTEXELS / 2;
    uint first = 2u * uint(cell.y * (gridSize.x - 1) + cell.x);
    Triangle t0 = setUp(first, drawn0, pa, pb, pc, vec3(la.z, lb.z, lc.z), after0, origin);
    Triangle t1 = setUp(first + 1u, drawn1, pc, pb, pd, vec3(lc.z, lb.z, ld.z), after1, origin);

    // One walk for both triangles: each texel takes the nearer of the two before the one atomic
    // operation, which costs as much as the rest of the texel's work. The box is walked as one
    // loop, so a batch of invocations runs for its largest box rather than for its tallest
    // times its widest; the edge values follow by steps rather than from the corners again.
    ivec2 span = max(high - low + 1, ivec2(0));
    int count = span.x * span.y;
    ivec3 row0 = t0.edges, row1 = t1.edges;
    ivec3 e0 = row0, e1 = row1;
    int x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        vec2 at = vec2(x, y);
        uint nearest = min(cover(t0, e0, at), cover(t1, e1, at));
        if (nearest != NOTHING)
            atomicMin(splat[(low.y + y) * targetSize + low.x + x], nearest);
        bool wrap = x == span.x - 1;
        row0 += wrap ? t0.stepY : ivec3(0);
        row1 += wrap ? t1.stepY : ivec3(0);
        e0 = wrap ? row0 : e0 + t0.stepX;
        e1 = wrap ? row1 : e1 + t1.stepX;
        x = wrap ? 0 : x + 1;
        y = wrap ? y + 1 : y;
    }
}
