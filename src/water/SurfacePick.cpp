#include "water/SurfacePick.h"

#include <cmath>

std::optional<glm::vec2> SurfacePick::textureCoordinate(glm::vec2 pixel, glm::vec2 viewport,
                                                        const glm::mat4& projection, const glm::mat4& view,
                                                        const glm::mat4& surfaceModel)
{
    if (!(viewport.x > 0.0f) || !(viewport.y > 0.0f))
        return std::nullopt;
    // Window y grows downwards, normalised device y upwards.
    const glm::vec2 ndc(2.0f * pixel.x / viewport.x - 1.0f, 1.0f - 2.0f * pixel.y / viewport.y);
    // Straight into the surface's own space: there the plane is y = 0.5 and the square is
    // [-0.5, 0.5] on x and z, whatever scale the model matrix gives it.
    const glm::mat4 toModel = glm::inverse(projection * view * surfaceModel);
    const glm::vec4 nearPoint = toModel * glm::vec4(ndc, -1.0f, 1.0f);
    const glm::vec4 farPoint = toModel * glm::vec4(ndc, 1.0f, 1.0f);
    if (nearPoint.w == 0.0f || farPoint.w == 0.0f)
        return std::nullopt;
    const glm::vec3 origin = glm::vec3(nearPoint) / nearPoint.w;
    const glm::vec3 direction = glm::vec3(farPoint) / farPoint.w - origin;
    // A ray along the plane never meets it; one that grazes it meets it too far away to matter.
    if (std::fabs(direction.y) < 1e-7f)
        return std::nullopt;
    const float t = (0.5f - origin.y) / direction.y;
    // Behind the near plane is behind the camera as far as the picture goes.
    if (!(t >= 0.0f) || !std::isfinite(t))
        return std::nullopt;
    const glm::vec3 hit = origin + t * direction;
    const glm::vec2 uv(hit.x + 0.5f, hit.z + 0.5f);
    if (!(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f))
        return std::nullopt;
    return uv;
}
