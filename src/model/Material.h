#pragma once

#include <glm/glm.hpp>

// The surface material of the lighting pass; written to programs by Shader::setMaterial.
class Material {
public:
    Material(glm::vec3 ambient, glm::vec3 diffuse, glm::vec3 specular, float shininess)
        : ambient(ambient), diffuse(diffuse), specular(specular), shininess(shininess)
    {
    }

    glm::vec3 ambient;
    glm::vec3 diffuse;
    glm::vec3 specular;
    float shininess;
};
