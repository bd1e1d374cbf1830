#version 450 core
// Pool walls into the water G-buffer (the channel layout is written at the top of
// water/gbuffer-water.frag): w of the normal = 0 marks a wall. The albedo is pale tiles with
// dark grout, brightened a little by the sky cube map so a night sky dims the pool.
#include "../common/constants.glsl"
#include "../common/pool.glsl"

in vec3 FragPos;
in vec3 Normal;
flat in vec3 SkyLightOutward; // the sky's light on the side the normal points to
flat in vec3 SkyLightInward;  // and on the other

layout(location = 0) out vec4 gWaterPosition;
layout(location = 1) out vec4 gWaterNormal;
layout(location = 2) out vec4 gWaterAlbedo;

uniform vec3 viewPos;

void main()
{
    vec3 n = normalize(Normal);
    // The box is seen from inside (through the water) and from outside: store the visible side.
    bool inward = dot(n, viewPos - FragPos) < 0.0;
    if (inward)
        n = -n;
    vec3 albedo = tileAlbedo(FragPos, n);
    vec3 skyLight = inward ? SkyLightInward : SkyLightOutward;
    albedo *= 0.85 + 0.3 * skyLight;

    gWaterPosition = vec4(FragPos, 2.0);
    gWaterNormal = vec4(n, 0.0);
    gWaterAlbedo = vec4(clamp(albedo, 0.0, 1.0), 1.0);
}
