#version 450 core
// One buffer of the frame shown full screen, mapped so that it reads as a picture. "mode" says
// how (the numbers of BufferView.cpp):
//   0 colour as stored
//   1 world position, the pool's +-15 units across the range; black where "drawn" (the same
//     buffer's normals) is empty
//   2 normal, black where empty
//   3 environment: position where a receiver was drawn, else black
//   4 occlusion as grey, to the fourth power so that slight occlusion reads
//   5 caustics: intensity / 2 where light landed (flat water = mid-grey), else black
//   6 the point light's depth cube unfolded as a cross, nearer = brighter
//   7 as 4, from "packedImage": the occlusion in the low half of packHalf2x16 words
#include "common/constants.glsl"

in vec2 TexCoords;

out vec4 FragColor;

layout(binding = 0) uniform sampler2D image;
layout(binding = 1) uniform samplerCube cube;
layout(binding = 2) uniform sampler2D drawn;
layout(binding = 3) uniform usampler2D packedImage;
uniform int mode;
uniform vec2 screenSize;

#include "common/point_shadow.glsl"

vec3 positionColour(vec3 p)
{
    return clamp(p / 30.0 + 0.5, 0.0, 1.0);
}

// The face of a cross laid out four wide and three high, around +Z:
//        +Y
//    -X  +Z  +X  -Z
//        -Y
// Within a face (s, t) run from -1 to 1, t downwards, as the cube map's own face images do, so
// neighbouring faces meet along their shared edges.
vec3 crossDirection(vec2 cell, vec2 st, out bool inside)
{
    inside = true;
    if (cell.y == 1.0) {
        if (cell.x == 0.0) return vec3(-1.0, -st.y, st.x);
        if (cell.x == 1.0) return vec3(st.x, -st.y, 1.0);
        if (cell.x == 2.0) return vec3(1.0, -st.y, -st.x);
        return vec3(-st.x, -st.y, -1.0);
    }
    if (cell.x == 1.0)
        return cell.y == 0.0 ? vec3(st.x, 1.0, st.y) : vec3(st.x, -1.0, -st.y);
    inside = false;
    return vec3(0.0);
}

vec3 shadowCross()
{
    // The cross keeps square faces: fit 4 x 3 faces in the screen, centred.
    float face = min(screenSize.x / 4.0, screenSize.y / 3.0);
    vec2 origin = (screenSize - vec2(4.0, 3.0) * face) * 0.5;
    // From the top left, as the cross is drawn.
    vec2 p = (vec2(gl_FragCoord.x, screenSize.y - gl_FragCoord.y) - origin) / face;
    if (p.x < 0.0 || p.y < 0.0 || p.x >= 4.0 || p.y >= 3.0)
        return vec3(0.08);
    vec2 cell = floor(p);
    bool inside;
    vec3 dir = crossDirection(cell, (p - cell) * 2.0 - 1.0, inside);
    if (!inside)
        return vec3(0.08);
    return vec3(1.0 - pointShadowOccluder(cube, dir) / POINT_SHADOW_FAR);
}

void main()
{
    vec4 t = texture(image, TexCoords);
    vec3 colour;
    if (mode == 0)
        colour = t.rgb;
    else if (mode == 1) {
        vec3 n = texture(drawn, TexCoords).xyz;
        colour = dot(n, n) > 0.01 ? positionColour(t.xyz) : vec3(0.0);
    }
    else if (mode == 2)
        colour = dot(t.xyz, t.xyz) > 0.01 ? normalize(t.xyz) * 0.5 + 0.5 : vec3(0.0);
    else if (mode == 3)
        colour = t.w < 1.0 ? positionColour(t.xyz) : vec3(0.0);
    else if (mode == 4)
        colour = vec3(pow(t.r, 4.0));
    else if (mode == 7)
        colour = vec3(pow(unpackHalf2x16(texture(packedImage, TexCoords).r).x, 4.0));
    else if (mode == 5)
        colour = vec3(t.g > 0.5 ? t.r * 0.5 : 0.0);
    else
        colour = shadowCross();
    FragColor = vec4(colour, 1.0);
}
