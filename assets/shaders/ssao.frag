#version 450 core
// Hemisphere ambient occlusion over the scene G-buffer (world-space positions and normals,
// converted to view space here), drawn at half the window's size: each pixel stands for the
// 2 x 2 window pixels under it and takes the first of them. Output r: 1 = unoccluded, 0 = fully
// occluded; pixels without geometry are 1. Output g: the view depth (-z) of the point, which the
// blur (ssao_blur.frag) and the join to the window's size (ssao_join.frag) weigh by; empty pixels
// are far away.
//
// Each pixel of a 2 x 2 block takes a quarter of the kernel (every fourth sample, from its place
// in the block on); the blur's 4 x 4 window holds every place four times, each with its own
// rotation, so the blurred term still draws on all 64 samples at a quarter of the taps.
in vec2 TexCoords;

out vec2 FragColor;

uniform sampler2D gPosition;
uniform sampler2D gNormal;
uniform sampler2D texNoise;

uniform vec3 samples[64];
uniform mat4 projection;
uniform mat4 view;
uniform vec2 screenSize;

const int KERNEL_SIZE = 64;
const int PLACES = 4;  // pixels of a 2 x 2 block
const int SAMPLES_PER_PIXEL = KERNEL_SIZE / PLACES;
const float RADIUS = 1.0;
const float BIAS = 0.03;
const float EMPTY_DEPTH = 1e4;

void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 full = min(pixel * 2, ivec2(screenSize) - 1);
    vec3 worldNormal = texelFetch(gNormal, full, 0).xyz;
    if (dot(worldNormal, worldNormal) < 0.01) {
        FragColor = vec2(1.0, EMPTY_DEPTH);
        return;
    }
    vec3 fragPos = (view * vec4(texelFetch(gPosition, full, 0).xyz, 1.0)).xyz;
    vec3 normal = normalize(mat3(view) * worldNormal);
    // The 4 x 4 noise tiles this target and turns the kernel per pixel.
    vec3 randomVec = normalize(vec3(texelFetch(texNoise, pixel & 3, 0).xy, 0.0) + vec3(1e-4, 0.0, 0.0));
    vec3 tangent = randomVec - normal * dot(randomVec, normal);
    // A noise vector parallel to the normal leaves no tangent; pick any perpendicular one.
    if (dot(tangent, tangent) < 1e-6)
        tangent = abs(normal.x) < 0.9 ? cross(normal, vec3(1, 0, 0)) : cross(normal, vec3(0, 1, 0));
    tangent = normalize(tangent);
    mat3 TBN = mat3(tangent, cross(normal, tangent), normal);

    ivec2 place = pixel & 1;
    int first = place.x + 2 * place.y;
    float occlusion = 0.0;
    for (int i = 0; i < SAMPLES_PER_PIXEL; ++i) {
        vec3 samplePos = fragPos + TBN * samples[first + PLACES * i] * RADIUS;
        vec4 offset = projection * vec4(samplePos, 1.0);
        offset.xy = offset.xy / offset.w * 0.5 + 0.5;
        if (offset.w <= 0.0 || any(lessThan(offset.xy, vec2(0.0))) || any(greaterThan(offset.xy, vec2(1.0))))
            continue;
        // Empty pixels (position w = 0) occlude nothing.
        vec4 scene = texture(gPosition, offset.xy);
        if (scene.w < 0.5)
            continue;
        float sampleDepth = (view * vec4(scene.xyz, 1.0)).z;
        float rangeCheck = smoothstep(0.0, 1.0, RADIUS / abs(fragPos.z - sampleDepth));
        occlusion += (sampleDepth >= samplePos.z + BIAS ? 1.0 : 0.0) * rangeCheck;
    }
    FragColor = vec2(1.0 - occlusion / float(SAMPLES_PER_PIXEL), -fragPos.z);
}
