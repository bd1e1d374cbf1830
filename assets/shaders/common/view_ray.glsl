// The world direction seen through a point of the screen. Needs "projection" and "view".
vec3 viewDirection(vec2 uv)
{
    vec2 ndc = uv * 2.0 - 1.0;
    vec3 eye = vec3(ndc.x / projection[0][0], ndc.y / projection[1][1], -1.0);
    return normalize(transpose(mat3(view)) * eye);
}
