#include "camera/Curve.h"

CameraPos Curve::casteljau(float t, std::vector<CameraPos> points)
{
    if (points.empty())
        return CameraPos{glm::vec3(0), 0, 0};
    // Each level is one point shorter, in a fresh list, until one point is left. Point i takes
    // t and point i + 1 takes 1 - t: the path files are written for curves flown backwards.
    while (points.size() > 1) {
        std::vector<CameraPos> level;
        level.reserve(points.size() - 1);
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const CameraPos& a = points[i];
            const CameraPos& b = points[i + 1];
            level.push_back({a.position * t + b.position * (1 - t), a.yaw * t + b.yaw * (1 - t),
                             a.pitch * t + b.pitch * (1 - t)});
        }
        points = std::move(level);
    }
    return points.front();
}
