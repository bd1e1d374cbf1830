/*
 * Holds one light's position, colours and attenuation factors as plain values, which the
 * constructor stores unchecked.
 */
#pragma once

#include <glm/glm.hpp>

// A point light with distance attenuation; written to programs by Shader::setPointLight.
class PointLight {
public:
    PointLight(glm::vec3 position, glm::vec3 ambient, glm::vec3 diffuse, glm::vec3 specular,
               float constant, float linear, float quadratic)
        : position(position), ambient(ambient), diffuse(diffuse), specular(specular),
          constant(constant), linear(linear), quadratic(quadratic)
    {
    }

    // Members are initialised in this order, so keep the constructor's list in step.
    glm::vec3 position;
    glm::vec3 ambient;
    glm::vec3 diffuse;
    glm::vec3 specular;
    float constant;
    float linear;
    float quadratic;
};
