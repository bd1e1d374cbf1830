#pragma once

#include <glm/glm.hpp>

#include <vector>

// One control point of the camera path, in the order a pose is printed: position, then angles.
struct CameraPos {
    glm::vec3 position;
    float yaw;   // degrees
    float pitch; // degrees
};

// One Bezier segment of the camera path; its degree is the number of points minus one.
class Curve {
public:
    std::vector<CameraPos> points;

    // Point i is weighted by t and point i + 1 by 1 - t, so t = 0 gives the last control point
    // and t = 1 the first: every curve is flown from its last point to its first.
    // Needs at least one point. Costs n * (n - 1) / 2 interpolations and, once its scratch
    // list has grown, no allocation.
    static CameraPos casteljau(float t, const std::vector<CameraPos>& points);
};
