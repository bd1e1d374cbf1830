#version 450 core
// Caustics, first pass: follows each surface vertex's refracted light ray to the receiver it
// lands on (the environment target holds the receivers nearest the light). The landing point
// of the same ray through flat water goes along, so the next pass (caustics-splat.frag) can
// compare each triangle's area before and after refraction. Done once per vertex here rather
// than in a vertex stage, which would run the search again for every triangle that shares it.
#include "../common/constants.glsl"
#include "../common/lights.glsl"
#include "../common/water_state.glsl"

// The rows of vertices go one at a time to whichever work group asks next. Handed out as work
// groups, they would reach each of the software renderer's threads as one fixed run, and a
// thread that wakes late would hold the whole pass up by its run; here the groups that start
// take every row, and one that starts late finds none left. The caller dispatches more groups
// (of one batch of invocations each) than the renderer has threads.
layout(local_size_x = 8) in;
shared uint sharedRow;

uniform sampler2D tex;           // water state, unit 0
uniform sampler2D environment;   // receivers seen from the light, unit 1 (see env.frag)
uniform mat4 lightSpaceMatrix;
uniform DirLight light;
uniform ivec2 gridSize;          // vertices of the surface mesh along x and z

// Per vertex k = j * gridSize.x + i: [2k] xyz = light-space landing of the refracted ray,
// [2k + 1] xy = light-space landing of the ray through flat water.
layout(std430, binding = 0) writeonly buffer Landings
{
    vec4 landings[];
};
// The next row to hand out, 0 before the pass.
layout(std430, binding = 3) buffer Rows
{
    uint nextRow;
};

const int ITERATIONS = 8;
const float SETTLED = 1e-3;

vec3 toLightSpace(vec3 world)
{
    return (lightSpaceMatrix * vec4(world, 1.0)).xyz;
}

// The receiver a ray meets. Each step looks up the receiver under the current guess and moves
// to where the ray crosses that receiver's plane across the light (world positions, so
// receivers pressed onto the light's near plane keep their true height). Refracted rays run
// almost along the light, so this settles within a few steps.
vec3 landingPoint(vec3 origin, vec3 dir, vec3 towardsScene)
{
    float along = dot(dir, towardsScene);
    // Without a receiver the ray ends on the pool floor (which the environment pass leaves out).
    float floorT = (origin.y - POOL_FLOOR) / max(-dir.y, 1e-3);
    float t = floorT;
    for (int k = 0; k < ITERATIONS && along > 1e-3; ++k) {
        vec2 uv = toLightSpace(origin + dir * t).xy * 0.5 + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
            break;
        vec4 receiver = textureLod(environment, uv, 0.0);
        float next = clamp(receiver.w >= 1.0 ? floorT : dot(receiver.xyz - origin, towardsScene) / along, 0.0, floorT);
        // Settled: a thousandth of a unit is a thirtieth of a caustics texel.
        bool settled = abs(next - t) < SETTLED;
        t = next;
        if (settled)
            break;
    }
    return origin + dir * t;
}

void trace(ivec2 vertex)
{
    // The surface mesh's vertex (i, j): position on the unit square at rest height 0.5 and the
    // texture coordinate of its state texel.
    vec2 uv = vec2(vertex) / vec2(gridSize);
    vec3 aPos = vec3(uv.x - 0.5, 0.5, uv.y - 0.5);

    vec4 state = waterStateAtVertex(tex, uv);
    vec3 flatSurface = aPos * SURFACE_SCALE;
    vec3 surface = vec3(aPos.x, aPos.y + state.r, aPos.z) * SURFACE_SCALE;
    vec3 incoming = normalize(light.direction);

    vec3 flatRay = refract(incoming, vec3(0.0, 1.0, 0.0), 1.0 / WATER_IOR);
    vec3 ray = refract(incoming, waterNormal(state), 1.0 / WATER_IOR);
    // Air to water never reflects totally, but a broken normal could give a zero vector.
    if (dot(ray, ray) < 0.5)
        ray = flatRay;

    vec3 hit = landingPoint(surface, ray, incoming);
    // The flat-water reference lands on the plane across the light through the same receiver,
    // so the area ratio measures focusing alone, also where a ray grazes a fish's outline.
    vec3 flatHit = flatSurface + flatRay * (dot(hit - flatSurface, incoming) / dot(flatRay, incoming));
    vec3 landing = toLightSpace(hit);
    // Receivers above the light's near plane were pressed onto it (see env.vert): so is the
    // light that lands on them.
    landing.z = clamp(landing.z, -0.9999, 0.9999);
    int k = vertex.y * gridSize.x + vertex.x;
    landings[2 * k] = vec4(landing, 1.0);
    landings[2 * k + 1] = vec4(toLightSpace(flatHit).xy, 0.0, 1.0);
}

void main()
{
    for (;;) {
        if (gl_LocalInvocationIndex == 0u)
            sharedRow = atomicAdd(nextRow, 1u);
        barrier();
        int row = int(sharedRow);
        // Nobody takes the next row before every invocation has read this one.
        barrier();
        if (row >= gridSize.y)
            break;
        for (int x = int(gl_LocalInvocationIndex); x < gridSize.x; x += int(gl_WorkGroupSize.x))
            trace(ivec2(x, row));
    }
}
