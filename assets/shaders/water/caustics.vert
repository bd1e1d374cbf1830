#version 450 core
// Caustics, drawn in light space: each surface vertex's refracted light ray is followed to the
// receiver it lands on (the environment target holds the receivers nearest the light), and the
// vertex is placed there. The landing point of the same ray through flat water goes along, so
// the fragment stage can compare areas before and after refraction.
#include "../common/constants.glsl"
#include "../common/lights.glsl"
#include "../common/water_state.glsl"

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aTexCoords;

uniform sampler2D tex;           // water state, unit 0
uniform sampler2D environment;   // receivers seen from the light, unit 1 (see env.frag)
uniform mat4 lightSpaceMatrix;
uniform DirLight light;

out vec2 flatLanding;       // light-space xy where flat water would send the ray
out vec2 refractedLanding;  // light-space xy where the rippled surface sends it

const int ITERATIONS = 8;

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
    // Without a receiver the ray ends on the pool floor.
    float floorT = (origin.y - POOL_FLOOR) / max(-dir.y, 1e-3);
    float t = floorT;
    for (int k = 0; k < ITERATIONS && along > 1e-3; ++k) {
        vec2 uv = toLightSpace(origin + dir * t).xy * 0.5 + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
            break;
        vec4 receiver = textureLod(environment, uv, 0.0);
        float next = receiver.w >= 1.0 ? floorT : dot(receiver.xyz - origin, towardsScene) / along;
        t = clamp(next, 0.0, floorT);
    }
    return origin + dir * t;
}

void main()
{
    vec4 state = waterStateAtVertex(tex, aTexCoords);
    vec3 flatSurface = vec3(aPos.x, aPos.y, aPos.z) * SURFACE_SCALE;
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
    flatLanding = toLightSpace(flatHit).xy;
    vec3 landing = toLightSpace(hit);
    refractedLanding = landing.xy;
    // Receivers above the light's near plane were pressed onto it (see env.vert): so is the
    // light that lands on them.
    gl_Position = vec4(landing.xy, clamp(landing.z, -0.9999, 0.9999), 1.0);
}
