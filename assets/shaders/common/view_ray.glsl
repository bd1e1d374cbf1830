// The world direction seen through a point of the screen. Needs "projection" and "view".
// viewRay is that direction before it is made of unit length.
vec3 viewRay(vec2 uv)
{
    vec2 ndc = uv * 2.0 - 1.0;
    vec3 eye = vec3(ndc.x / projection[0][0], ndc.y / projection[1][1], -1.0);
    return transpose(mat3(view)) * eye;
}

vec3 viewDirection(vec2 uv)
{
    return normalize(viewRay(uv));
}
