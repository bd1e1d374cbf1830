#version 450 core
// Forward shading of one model with the directional light: ambient, diffuse and Blinn-Phong.
#include "common/lights.glsl"

in vec3 FragPos;
in vec3 Normal;
in vec2 TexCoords;

out vec4 FragColor;

uniform sampler2D texture_diffuse1;
uniform DirLight light;
uniform vec3 viewPos;

void main()
{
    vec3 albedo = texture(texture_diffuse1, TexCoords).rgb;
    vec3 n = normalize(Normal);
    vec3 toLight = normalize(-light.direction);
    vec3 toView = normalize(viewPos - FragPos);
    float diff = max(dot(n, toLight), 0.0);
    float highlight = pow(max(dot(n, normalize(toLight + toView)), 0.0), 32.0);
    vec3 color = light.ambient * albedo + light.diffuse * diff * albedo + light.specular * highlight * 0.2;
    FragColor = vec4(color, 1.0);
}
