// Lighting of a surface point by the directional light (shadowed through the environment
// target, with caustics under the water) and the point light (shadowed through its cube map).
// Included by main.frag after its uniforms are declared: it reads "light", "plight",
// "lightSpaceMatrix", "shadowMap", "gEnvironment", "caustics" and "cubeShadowMap", the frame's
// values in "Frame" (common/frame_light.glsl, the material's among them), and
// common/point_shadow.glsl before it.

const float CAUSTIC_CONTRAST = 3.0;
// Focused light is bright enough to wash out the water's colour: part of it is added white.
const float CAUSTIC_GLOW = 0.25;
// Absorption of clear water per world unit, red first: what colours the deep pool blue-green.
const vec3 WATER_ABSORPTION = vec3(0.028, 0.010, 0.005);

vec3 waterTransmittance(float distance)
{
    return exp(-WATER_ABSORPTION * distance);
}

const float SKY_FILL = 0.3;
const float RECEIVER_TOLERANCE = 0.6;  // world units: a fish's size
// The point light's attenuation falls to a few percent within 3 units; the gain lets the fish
// around it show its light and shadow.
const float POINT_LIGHT_GAIN = 6.0;

vec3 lightSpaceCoordinates(vec3 p)
{
    return (lightSpaceMatrix * vec4(p, 1.0)).xyz * 0.5 + 0.5;
}

bool insideLightMap(vec3 ls)
{
    return all(greaterThanEqual(ls, vec3(0.0))) && all(lessThanEqual(ls, vec3(1.0)));
}

// 1 = lit, 0 = in shadow. The target's w is the depth of the receiver nearest the light; its
// clear value 1 lies on the far plane and shadows nothing. Points outside the light's volume
// are lit.
float directionalShadow(vec3 p, vec3 n)
{
    vec3 ls = lightSpaceCoordinates(p);
    // Receivers above the light's near plane were pressed onto it (depth 0, see env.vert).
    ls.z = max(ls.z, 0.0);
    if (!insideLightMap(ls))
        return 1.0;
    // Half floats hold the depth to about 5e-4; the slope term keeps grazing faces clean.
    float bias = max(0.006 * (1.0 - dot(n, Frame.toSun)), 0.0015);
    // The four texels around the point, weighted by how near each is: the edge of a shadow
    // fades across one texel instead of stepping from texel to texel.
    vec2 texelPos = ls.xy * Frame.shadowMapSize - 0.5;
    vec2 f = fract(texelPos);
    vec4 lit = step(vec4(ls.z - bias), textureGather(shadowMap, ls.xy, 3));
    // Gather order: (0, 1), (1, 1), (1, 0), (0, 0) of the 2 x 2 block.
    return mix(mix(lit.w, lit.z, f.x), mix(lit.x, lit.y, f.x), f.y);
}

// Brightness of the light that came through the water at a point below the surface, relative
// to flat water. Only the receiver nearest the light was caught by the caustics pass, so points
// far behind it (walls, shadowed parts) get the plain value.
float causticFactor(vec3 p)
{
    if (p.y >= WATER_LEVEL)
        return 1.0;
    vec3 ls = lightSpaceCoordinates(p);
    ls.z = max(ls.z, 0.0);
    if (!insideLightMap(ls))
        return 1.0;
    // Each surface triangle lands with one intensity; a few taps across about two triangles
    // smooth the facets away. Only texels that received light count.
    const vec3 taps[5] = vec3[](vec3(0, 0, 2), vec3(-1, -1, 1), vec3(1, -1, 1), vec3(-1, 1, 1), vec3(1, 1, 1));
    float sum = 0.0;
    float weight = 0.0;
    for (int k = 0; k < 5; ++k) {
        vec4 c = texture(caustics, ls.xy + taps[k].xy * (Frame.causticsTexel * 1.25));
        float w = taps[k].z * c.g;
        sum += c.r * w;
        weight += w;
    }
    if (weight < 0.5)
        return 1.0;
    float intensity = sum / weight;
    // The caustics belong to the receiver nearest the light; a point well below it is shadowed.
    // Where nothing was drawn, the receiver is the pool floor (the environment pass leaves it
    // out), straight along the light from the point.
    vec4 receiver = texture(gEnvironment, ls.xy);
    float below = receiver.w < 1.0 ? distance(receiver.xyz, p)
                                   : (p.y - POOL_FLOOR) / max(Frame.toSun.y, 1e-3);
    if (below > RECEIVER_TOLERANCE)
        return 1.0;
    // Ripples only bend the light a little; stretch the contrast so the focused lines read.
    return clamp(1.0 + (intensity - 1.0) * CAUSTIC_CONTRAST, 0.2, 4.0);
}

// 1 = lit by the point light, 0 = in its shadow, for a point at `fromLight` from the light and
// `current` away.
float pointShadow(vec3 fromLight, float current)
{
    if (current >= POINT_SHADOW_FAR)
        return 1.0;
    return pointShadowBehind(cubeShadowMap, fromLight, current, 0.08, CubeFaces) ? 0.0 : 1.0;
}

// `sun` scales the directional light (day to night). Light scattered by the sky and the water
// fills in from above, so faces turned away from the nearly vertical sun are not left black.
vec3 shadeScene(vec3 p, vec3 n, vec3 albedo, float ao, vec3 toView, float sun)
{
    vec3 toLight = Frame.toSun;
    // Sunlight reaching a point under the water has lost its reds on the way down.
    vec3 transmitted = waterTransmittance(max(WATER_LEVEL - p.y, 0.0));
    vec3 sunColour = sun * transmitted;
    float diff = max(dot(n, toLight), 0.0);
    float highlight = specularPower(max(dot(n, normalize(toLight + toView)), 0.0), Frame.exponentClearLow,
                                    Frame.exponentClearHigh);
    float shadow = directionalShadow(p, n);
    vec3 colour = Frame.ambient * albedo * ao;
    colour += sunColour * SKY_FILL * albedo * ao * (0.55 + 0.45 * n.y);
    float caustic = causticFactor(p);
    colour += sunColour * shadow * (caustic * diff * Frame.diffuse * albedo + highlight * 0.3 * Frame.specular);
    colour += shadow * diff * max(caustic - 1.0, 0.0) * CAUSTIC_GLOW * Frame.sunLight * sqrt(transmitted);

    for (int i = 0; i < NR_POINT_LIGHTS; ++i) {
        PointLight l = plight[i];
        vec3 toPoint = l.position - p;
        float distance = length(toPoint);
        float visible = pointShadow(-toPoint, distance);
        toPoint /= max(distance, 1e-4);
        float attenuation = POINT_LIGHT_GAIN * pointAttenuation(l, distance);
        float pd = max(dot(n, toPoint), 0.0);
        float ps = specularPower(max(dot(n, normalize(toPoint + toView)), 0.0), Frame.exponentClearLow,
                                 Frame.exponentClearHigh);
        colour += attenuation * (l.ambient * albedo * ao
                                 + visible * (pd * l.diffuse * albedo + ps * Frame.pointSpecular));
    }
    return colour;
}
