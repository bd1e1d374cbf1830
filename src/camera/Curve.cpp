#include "camera/Curve.h"

CameraPos Curve::casteljau(float t, const std::vector<CameraPos>& points)
{
    if (points.empty())
        return CameraPos{glm::vec3(0), 0, 0};
    // The camera evaluates its curve every frame: one scratch list, reused, holds each level in
    // place of the last (entry i only needs entries i and i + 1 of the level before), instead
    // of a fresh list per level. Point i takes t and point i + 1 takes 1 - t: the path files
    // are written for curves flown backwards.
    thread_local std::vector<CameraPos> level;
    level.assign(points.begin(), points.end());
    for (std::size_t size = level.size(); size > 1; --size) {
        for (std::size_t i = 0; i + 1 < size; ++i) {
            const CameraPos& a = level[i];
            const CameraPos& b = level[i + 1];
            level[i] = {a.position * t + b.position * (1 - t), a.yaw * t + b.yaw * (1 - t),
                        a.pitch * t + b.pitch * (1 - t)};
        }
    }
    return level.front();
}
