#version 450 core
// Hemisphere ambient occlusion over the scene G-buffer (world-space positions and normals,
// converted to view space here), drawn at half the window's size: each pixel stands for the
// 2 x 2 window pixels under it and takes the first of them. Output, packed as two halves of one
// word (packHalf2x16): x = the occlusion, 1 = unoccluded, 0 = fully occluded; y = the view depth
// (-z) of the point, which the blur (ssao_blur.frag) and the join to the window's size
// (ssao_join.frag) weigh by. Only pixels with geometry are drawn (the
// depth test against ssao_mark.frag's mark); the others keep the cleared (1, far away), as the
// shader's own test for them would skip no work unless a whole 4 x 4 block took it.
//
// Each pixel of a 2 x 2 block takes a quarter of the kernel (every fourth sample, from its place
// in the block on); the blur's 4 x 4 window holds every place four times, each with its own
// rotation, so the blurred term still draws on all 64 samples at a quarter of the taps.
in vec2 TexCoords;

out uint FragColor;

uniform sampler2D gPosition;
uniform sampler2D gNormal;
uniform sampler2D texNoise;
uniform sampler2D viewDepth;  // at this target's size (ssao_mark.frag): -z, 1e4 where empty

uniform vec3 samples[64];
uniform mat4 projection;
uniform mat4 view;
uniform vec2 screenSize;

const int KERNEL_SIZE = 64;
const int PLACES = 4;  // pixels of a 2 x 2 block
const int SAMPLES_PER_PIXEL = KERNEL_SIZE / PLACES;
const float RADIUS = 1.0;
const float BIAS = 0.03;

void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 full = min(pixel * 2, ivec2(screenSize) - 1);
    // Read at the texel's centre through the sampler rather than with texelFetch: the same texel,
    // for less of the software rasteriser's time (measured on every read of this pass).
    vec2 fullUV = (vec2(full) + 0.5) / screenSize;
    vec3 worldNormal = texture(gNormal, fullUV).xyz;
    vec3 fragPos = (view * vec4(texture(gPosition, fullUV).xyz, 1.0)).xyz;
    vec3 normal = normalize(mat3(view) * worldNormal);
    // The 4 x 4 noise tiles this target (it repeats) and turns the kernel per pixel.
    vec3 randomVec = normalize(vec3(texture(texNoise, gl_FragCoord.xy * 0.25).xy, 0.0) + vec3(1e-4, 0.0, 0.0));
    vec3 tangent = randomVec - normal * dot(randomVec, normal);
    // A noise vector parallel to the normal leaves no tangent; pick any perpendicular one.
    if (dot(tangent, tangent) < 1e-6)
        tangent = abs(normal.x) < 0.9 ? cross(normal, vec3(1, 0, 0)) : cross(normal, vec3(0, 1, 0));
    tangent = normalize(tangent);
    mat3 TBN = mat3(tangent, cross(normal, tangent), normal) * RADIUS;

    // A sample's clip x, y and w are linear in its kernel vector: the frame and the projection
    // are joined once here, and each sample costs one 3 x 3 product instead of two.
    vec4 centre = projection * vec4(fragPos, 1.0);
    mat3 rowsXYW = mat3(projection[0].xyw, projection[1].xyw, projection[2].xyw);
    mat3 toClip = rowsXYW * TBN;
    vec3 zRow = vec3(TBN[0].z, TBN[1].z, TBN[2].z);

    // Where a sample lands in the view depth, which holds one window pixel (the first) of each
    // 2 x 2: the stored pixel nearest to where the sample falls in the window, so that a slanted
    // floor's samples are not all read half a pixel to one side. The window's [0, 1] becomes
    // [lowest, highest] there. That pixel can lie up to one window pixel from the sample (half a
    // pixel for a window-sized read): on a floor seen at a grazing angle some samples then read
    // a depth nearer than the bias, a faint banded occlusion of a few hundredths at most.
    vec2 depthSize = vec2(textureSize(viewDepth, 0));
    vec2 toDepth = screenSize / (4.0 * depthSize);
    vec2 depthCentre = (0.5 * screenSize + 0.5) / (2.0 * depthSize);
    vec2 lowest = depthCentre - toDepth;
    vec2 highest = depthCentre + toDepth;

    int first = (pixel.x & 1) + 2 * (pixel.y & 1);
    float occlusion = 0.0;
    for (int i = 0; i < SAMPLES_PER_PIXEL; ++i) {
        vec3 kernel = samples[first + PLACES * i];
        vec3 offset = centre.xyw + toClip * kernel;
        float sampleZ = fragPos.z + dot(zRow, kernel);
        vec2 uv = offset.xy / offset.z * toDepth + depthCentre;
        bool onScreen = offset.z > 0.0 && all(greaterThanEqual(uv, lowest)) && all(lessThanEqual(uv, highest));
        // Empty pixels lie far away: behind every sample, and out of range.
        float sampleDepth = -texture(viewDepth, uv).r;
        float rangeCheck = smoothstep(0.0, 1.0, RADIUS / abs(fragPos.z - sampleDepth));
        occlusion += (onScreen && sampleDepth >= sampleZ + BIAS) ? rangeCheck : 0.0;
    }
    FragColor = packHalf2x16(vec2(1.0 - occlusion / float(SAMPLES_PER_PIXEL), -fragPos.z));
}
