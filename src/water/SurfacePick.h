#pragma once

#include <glm/glm.hpp>

#include <optional>

// Which point of the water surface a pixel shows: the ray from the camera through the pixel is
// met with the surface at rest, the plane y = 0.5 of the unit square that the surface model
// matrix places in the world. Plain math, so it is tested without a GL context.
class SurfacePick {
public:
    // `pixel` in window coordinates (origin top left, y down, pixel centres at .5), `viewport`
    // the window's size in the same units. Returns the texture coordinate of the state texel
    // under the pixel, in [0, 1] on both axes, or nothing when the ray misses the surface
    // (parallel to it, pointing away, or meeting the plane outside the pool).
    static std::optional<glm::vec2> textureCoordinate(glm::vec2 pixel, glm::vec2 viewport, const glm::mat4& projection,
                                                      const glm::mat4& view, const glm::mat4& surfaceModel);
};
