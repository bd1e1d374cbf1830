// Uniform structs as the C++ side writes them ("light.direction", "plight[0].position",
// "material.shininess"). The number of point lights is not sent: the world holds one.
#define NR_POINT_LIGHTS 1

struct DirLight {
    vec3 direction;   // from the light towards the scene
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
};

struct PointLight {
    vec3 position;
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
    float constant;
    float linear;
    float quadratic;
};

struct Material {
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
    float shininess;
};

float pointAttenuation(PointLight l, float distance)
{
    return 1.0 / (l.constant + l.linear * distance + l.quadratic * distance * distance);
}
