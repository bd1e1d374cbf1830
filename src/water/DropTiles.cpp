#include "water/DropTiles.h"

#include <algorithm>
#include <cmath>

namespace {

// The work groups along one axis whose texels may lie within `radius` of `center`: texel i sits
// at i / texels. Doubles and a clamp before the conversion, so an infinite radius covers the
// grid instead of overflowing.
bool groupRange(float center, float radius, unsigned int texels, unsigned int group, unsigned int& first,
                unsigned int& last)
{
    const double lowest = std::floor((static_cast<double>(center) - radius) * texels);
    const double highest = std::ceil((static_cast<double>(center) + radius) * texels);
    if (highest < 0.0 || lowest > texels - 1.0)
        return false;
    first = static_cast<unsigned int>(std::max(lowest, 0.0)) / group;
    last = static_cast<unsigned int>(std::min(highest, texels - 1.0)) / group;
    return true;
}

} // namespace

void DropTiles::sort(const std::vector<Drop>& drops, unsigned int width, unsigned int height,
                     unsigned int groupWidth, unsigned int groupHeight)
{
    const unsigned int columns = (width + groupWidth - 1) / groupWidth;
    const unsigned int rows = (height + groupHeight - 1) / groupHeight;
    struct Reach {
        unsigned int x0, x1, y0, y1;
    };
    std::vector<Reach> reach(drops.size());
    std::vector<bool> reaches(drops.size(), false);
    tiles.assign(static_cast<size_t>(columns) * rows, glm::uvec2(0u));
    for (size_t k = 0; k < drops.size(); ++k) {
        const Drop& drop = drops[k];
        // Also false for a NaN radius or centre: the drop program's strict test meets no texel.
        if (!(drop.radius > 0.0f) || !std::isfinite(drop.center.x) || !std::isfinite(drop.center.y))
            continue;
        Reach& r = reach[k];
        if (!groupRange(drop.center.x, drop.radius, width, groupWidth, r.x0, r.x1) ||
            !groupRange(drop.center.y, drop.radius, height, groupHeight, r.y0, r.y1))
            continue;
        reaches[k] = true;
        for (unsigned int y = r.y0; y <= r.y1; ++y)
            for (unsigned int x = r.x0; x <= r.x1; ++x)
                ++tiles[static_cast<size_t>(y) * columns + x].y;
    }
    unsigned int first = 0;
    reached.clear();
    for (size_t g = 0; g < tiles.size(); ++g) {
        glm::uvec2& tile = tiles[g];
        if (tile.y > 0)
            reached.emplace_back(static_cast<unsigned int>(g % columns), static_cast<unsigned int>(g / columns), first, tile.y);
        tile.x = first;
        first += tile.y;
        tile.y = 0;
    }
    entries.assign(first, glm::vec4(0.0f));
    for (size_t k = 0; k < drops.size(); ++k) {
        if (!reaches[k])
            continue;
        const Drop& drop = drops[k];
        const Reach& r = reach[k];
        for (unsigned int y = r.y0; y <= r.y1; ++y) {
            for (unsigned int x = r.x0; x <= r.x1; ++x) {
                glm::uvec2& tile = tiles[static_cast<size_t>(y) * columns + x];
                entries[tile.x + tile.y++] = glm::vec4(drop.center, drop.radius, drop.strength);
            }
        }
    }
}
