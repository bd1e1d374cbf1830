#pragma once

#include <glm/glm.hpp>

// The scene's directional light; written to programs by Shader::setDirLight.
class DirLight {
public:
    DirLight(glm::vec3 direction, glm::vec3 ambient, glm::vec3 diffuse, glm::vec3 specular)
        : direction(direction), ambient(ambient), diffuse(diffuse), specular(specular)
    {
    }

    glm::vec3 direction; // from the light towards the scene
    glm::vec3 ambient;
    glm::vec3 diffuse;
    glm::vec3 specular;
};
