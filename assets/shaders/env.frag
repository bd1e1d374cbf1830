#version 450 core
// Environment target (RGBA16F, 1024 x 1024, in light space), read by main.frag as "shadowMap" /
// "gEnvironment" and by water/caustics.vert as "environment":
//   xyz = world position of the receiver nearest the light
//   w   = its light-space depth in [0, 1] (gl_FragCoord.z); receivers above the light's near
//         plane are pressed onto it (depth 0). The clear value (0,0,0,1) means nothing was
//         drawn there (depth 1 = the far plane): the receiver is the pool floor's plane, which
//         the pass does not draw (a flat floor the readers can place themselves, over most of
//         the target)
out vec4 environment;

in vec3 FragPos;

void main()
{
    environment = vec4(FragPos, gl_FragCoord.z);
}
