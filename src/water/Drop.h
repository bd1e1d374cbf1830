#pragma once

#include <glm/glm.hpp>

// One scheduled drop. `center` is in texture coordinates [0,1]^2, `radius` in texture-coordinate
// units, `strength` the height added at the centre in mesh units.
struct Drop {
    float time = 0.0f; // moment within the cycle after which the drop falls, seconds
    glm::vec2 center{0.0f};
    float radius = 0.0f;
    float strength = 0.0f;
};
