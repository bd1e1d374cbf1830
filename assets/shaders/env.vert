#version 450 core
// Environment pass: the scene seen from the directional light.
#include "common/model_vertex.glsl"

uniform mat4 lightSpaceMatrix;

out vec3 FragPos;

void main()
{
    vec4 world = vertexToWorld() * vec4(aPos, 1.0);
    FragPos = world.xyz;
    gl_Position = lightSpaceMatrix * world;
    // The light's volume starts 1 unit below its eye, well under the water line; fish above
    // that would be clipped and neither cast shadows nor catch caustics. Press them onto the
    // near plane instead: they stay the receivers nearest the light.
    gl_Position.z = max(gl_Position.z, -0.9999 * gl_Position.w);
}
