#version 450 core
// Caustics, second pass: each cell of the surface mesh is two triangles between the landing
// points of caustics-rays.comp; every target texel whose centre lies in a triangle takes its
// intensity, the ratio of the triangle's light-space area through flat water to its area after
// refraction (the same light spread over a smaller patch is brighter). Where triangles overlap,
// the one nearest the light wins, as under a depth test. The triangles are small (a few texels
// across), so each invocation walks its own instead of handing 130 000 of them to the
// rasteriser, whose triangle setup runs on one thread.
layout(local_size_x = 16, local_size_y = 16) in;

uniform ivec2 gridSize;    // vertices of the surface mesh along x and z
uniform int targetSize;    // texels of the caustics target along each side

layout(std430, binding = 0) readonly buffer Landings
{
    vec4 landings[];       // see caustics-rays.comp
};
// Per target texel, row by row: the depth from the light of the nearest triangle that covers
// it (high 15 bits, [0, 1]) and the triangle's number (low 17 bits: two per cell, cell by
// cell); all ones where no light landed. Where the light folds over itself, triangles on the
// same receiver tie in depth and the first one wins, as the first one drawn would.
layout(std430, binding = 1) buffer Splat
{
    uint splat[];
};
// Per triangle: its intensity, for caustics.frag to read for the texels it won.
layout(std430, binding = 2) writeonly buffer Intensities
{
    float intensities[];
};

const float MAX_INTENSITY = 8.0;
// Vertices are snapped to 1/16 of a texel, so the edge tests are exact integers: a texel
// centre on an edge shared by two triangles goes to exactly one of them.
const float SUBTEXELS = 16.0;
// A triangle wider than this is a broken ray, not light: walking it would stall the pass, and
// the snapped edge products stay far inside 32 bits.
const int MAX_SPAN = 128;

int edge(ivec2 a, ivec2 b, ivec2 q)
{
    ivec2 d = b - a;
    return d.x * (q.y - a.y) - d.y * (q.x - a.x);
}

// Texel centres exactly on an edge belong to the triangle when the edge is a left or a top one
// (the triangle turns counter-clockwise), the rule rasterisers use.
bool ownsBoundary(ivec2 a, ivec2 b)
{
    ivec2 d = b - a;
    return d.y < 0 || (d.y == 0 && d.x < 0);
}

void drawTriangle(uint triangle, int a, int b, int c)
{
    vec4 la = landings[2 * a], lb = landings[2 * b], lc = landings[2 * c];
    vec2 ab = lb.xy - la.xy, ac = lc.xy - la.xy;
    float after = ab.x * ac.y - ab.y * ac.x;
    vec2 fab = landings[2 * b + 1].xy - landings[2 * a + 1].xy, fac = landings[2 * c + 1].xy - landings[2 * a + 1].xy;
    float before = abs(fab.x * fac.y - fab.y * fac.x);
    if (after == 0.0)
        return;
    intensities[triangle] = clamp(before / abs(after), 0.0, MAX_INTENSITY);

    // Texel (x, y) covers [x, x + 1) of the target's side; NDC -1..1 spans the target.
    float scale = 0.5 * float(targetSize);
    vec2 s0 = la.xy * scale + scale, s1 = lb.xy * scale + scale, s2 = lc.xy * scale + scale;
    vec2 lowest = min(s0, min(s1, s2)), highest = max(s0, max(s1, s2));
    if (any(greaterThan(highest - lowest, vec2(MAX_SPAN))) || any(lessThan(highest, vec2(0.0))) ||
        any(greaterThan(lowest, vec2(targetSize))))
        return;
    ivec2 p0 = ivec2(round(s0 * SUBTEXELS)), p1 = ivec2(round(s1 * SUBTEXELS)), p2 = ivec2(round(s2 * SUBTEXELS));
    vec3 z = vec3(la.z, lb.z, lc.z);
    if (after < 0.0) {
        ivec2 swap = p1;
        p1 = p2;
        p2 = swap;
        z = z.xzy;
    }
    int bias0 = ownsBoundary(p1, p2) ? 0 : 1;
    int bias1 = ownsBoundary(p2, p0) ? 0 : 1;
    int bias2 = ownsBoundary(p0, p1) ? 0 : 1;
    ivec2 low = max(ivec2(ceil(lowest - 0.5)), ivec2(0));
    ivec2 high = min(ivec2(floor(highest - 0.5)), ivec2(targetSize - 1));
    for (int y = low.y; y <= high.y; ++y) {
        for (int x = low.x; x <= high.x; ++x) {
            ivec2 q = ivec2(x, y) * int(SUBTEXELS) + int(SUBTEXELS) / 2;
            int w0 = edge(p1, p2, q), w1 = edge(p2, p0, q), w2 = edge(p0, p1, q);
            if (w0 < bias0 || w1 < bias1 || w2 < bias2 || w0 + w1 + w2 <= 0)
                continue;
            float depth = dot(vec3(w0, w1, w2), z) / float(w0 + w1 + w2) * 0.5 + 0.5;
            uint quantised = uint(clamp(depth, 0.0, 1.0) * 32766.0 + 0.5);
            atomicMin(splat[y * targetSize + x], (quantised << 17) | triangle);
        }
    }
}

void main()
{
    ivec2 cell = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(cell, gridSize - 1)))
        return;
    int k = cell.y * gridSize.x + cell.x;
    int w = gridSize.x;
    // The surface mesh's two triangles of the cell.
    uint first = 2u * uint(cell.y * (gridSize.x - 1) + cell.x);
    drawTriangle(first, k, k + w, k + 1);
    drawTriangle(first + 1u, k + 1, k + w, k + w + 1);
}
