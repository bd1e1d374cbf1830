#version 450 core
// Water G-buffer, shared with sky/environment.frag and read by main.frag:
//   gWaterPosition.xyz = world position
//   gWaterPosition.w   = 3 for the water surface, 2 for the pool walls, below 1.5 where nothing
//                        was drawn: the lighting's classifier tells its classes apart from this
//                        texture alone
//   gWaterNormal.xyz   = unit world normal ((0, 0, 0) where nothing was drawn);
//   gWaterNormal.w     = 1 for the water surface (normal points up, out of the water),
//                        0 for the pool walls (normal faces the camera)
//   gWaterAlbedo.rgb   = water tint (surface) or wall colour (pool)
#include "../common/water_state.glsl"

layout(location = 0) out vec4 gWaterPosition;
layout(location = 1) out vec4 gWaterNormal;
layout(location = 2) out vec4 gWaterAlbedo;

in vec3 FragPos;
in vec2 TexCoords;

// Bound with the water's filtering sampler (Water::render).
uniform sampler2D tex;

const vec3 WATER_TINT = vec3(0.25, 0.62, 0.68);

void main()
{
    // Per-pixel normal from the state between the grid vertices: the grid is too coarse to
    // carry small ripples through vertex normals alone.
    vec3 n = waterNormal(waterStateFiltered(tex, TexCoords));
    gWaterPosition = vec4(FragPos, 3.0);
    gWaterNormal = vec4(n, 1.0);
    gWaterAlbedo = vec4(WATER_TINT, 1.0);
}
