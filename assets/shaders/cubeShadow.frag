#version 450 core
// Depth of the cube shadow map = distance to the light over the far plane, in [0, 1]; main.frag
// multiplies it back by the same far plane (25) to compare distances.
in vec4 FragPos;

uniform vec3 lightPos;
uniform float far_plane;

void main()
{
    gl_FragDepth = clamp(length(FragPos.xyz - lightPos) / far_plane, 0.0, 1.0);
}
