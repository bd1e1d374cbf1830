#include "render/ScreenRect.h"

#include <algorithm>
#include <array>
#include <cmath>

ScreenRect ScreenRect::whole(int windowWidth, int windowHeight)
{
    return {0, 0, windowWidth, windowHeight};
}

ScreenRect ScreenRect::overlap(const ScreenRect& a, const ScreenRect& b)
{
    if (a.empty() || b.empty())
        return {};
    const int x = std::max(a.x, b.x);
    const int y = std::max(a.y, b.y);
    return {x, y, std::min(a.x + a.width, b.x + b.width) - x, std::min(a.y + a.height, b.y + b.height) - y};
}

ScreenRect ScreenRect::ofBox(const glm::mat4& clipFromWorld, const glm::vec3& low, const glm::vec3& high,
                             int windowWidth, int windowHeight)
{
    // Corner i takes high's coordinate on axis a where bit a of i is set.
    std::array<glm::vec4, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 p((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
        corners[static_cast<std::size_t>(i)] = clipFromWorld * glm::vec4(p, 1.0f);
    }
    // In front of the near plane where z + w >= 0. The box cut there is convex: its corners are
    // the box's corners in front and the points where its edges cross the plane, so their
    // projections bound its picture.
    glm::vec2 lowest(INFINITY);
    glm::vec2 highest(-INFINITY);
    bool any = false;
    bool behindTheEye = false;
    auto include = [&](const glm::vec4& c) {
        if (!(c.w > 0.0f)) {
            behindTheEye = true;
            return;
        }
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        lowest = glm::min(lowest, ndc);
        highest = glm::max(highest, ndc);
        any = true;
    };
    for (int i = 0; i < 8; ++i) {
        const glm::vec4& a = corners[static_cast<std::size_t>(i)];
        const float da = a.z + a.w;
        if (da >= 0.0f)
            include(a);
        for (int axis = 0; axis < 3; ++axis) {
            const int j = i | (1 << axis);
            if (j == i)
                continue;
            const glm::vec4& b = corners[static_cast<std::size_t>(j)];
            const float db = b.z + b.w;
            if ((da < 0.0f) != (db < 0.0f))
                include(a + (b - a) * (da / (da - db)));
        }
    }
    if (behindTheEye)
        return whole(windowWidth, windowHeight);
    if (!any || !std::isfinite(lowest.x) || !std::isfinite(lowest.y) || !std::isfinite(highest.x) ||
        !std::isfinite(highest.y))
        return any ? whole(windowWidth, windowHeight) : ScreenRect{};
    const glm::vec2 size(static_cast<float>(windowWidth), static_cast<float>(windowHeight));
    const glm::vec2 first = glm::floor((lowest * 0.5f + 0.5f) * size) - 1.0f;
    const glm::vec2 last = glm::ceil((highest * 0.5f + 0.5f) * size) + 1.0f;
    // Clamped as floats first: a point just in front of the near plane may project far outside.
    const int x0 = static_cast<int>(std::clamp(first.x, 0.0f, size.x));
    const int y0 = static_cast<int>(std::clamp(first.y, 0.0f, size.y));
    const int x1 = static_cast<int>(std::clamp(last.x, 0.0f, size.x));
    const int y1 = static_cast<int>(std::clamp(last.y, 0.0f, size.y));
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}
