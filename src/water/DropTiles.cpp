#include "water/DropTiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The texels along one axis that may lie within `radius` of `center` (texel i sits at
// i / texels), from `lowest` to `highest`, not clamped to the grid; and the work groups whose
// texels, or those within `margin` of them, are among them. Doubles and a clamp before the
// conversion, so an infinite radius covers the grid instead of overflowing.
bool groupRange(float center, float radius, unsigned int texels, unsigned int group, unsigned int margin,
                double& lowest, double& highest, unsigned int& first, unsigned int& last)
{
    lowest = std::floor((static_cast<double>(center) - radius) * texels);
    highest = std::ceil((static_cast<double>(center) + radius) * texels);
    if (highest + margin < 0.0 || lowest - margin > texels - 1.0)
        return false;
    first = static_cast<unsigned int>(std::max(lowest - margin, 0.0)) / group;
    last = static_cast<unsigned int>(std::min(highest + margin, texels - 1.0)) / group;
    return true;
}

} // namespace

void DropTiles::sort(const std::vector<Drop>& drops, unsigned int width, unsigned int height,
                     unsigned int groupWidth, unsigned int groupHeight, unsigned int margin)
{
    const unsigned int columns = (width + groupWidth - 1) / groupWidth;
    const unsigned int rows = (height + groupHeight - 1) / groupHeight;
    struct Reach {
        unsigned int x0, x1, y0, y1;
    };
    std::vector<Reach> reach(drops.size());
    std::vector<bool> reaches(drops.size(), false);
    tiles.assign(static_cast<size_t>(columns) * rows, glm::uvec2(0u));
    const float inf = std::numeric_limits<float>::infinity();
    areas.assign(tiles.size(), glm::vec4(inf, inf, -inf, -inf));
    for (size_t k = 0; k < drops.size(); ++k) {
        const Drop& drop = drops[k];
        // Also false for a NaN radius or centre: the drop program's strict test meets no texel.
        if (!(drop.radius > 0.0f) || !std::isfinite(drop.center.x) || !std::isfinite(drop.center.y))
            continue;
        Reach& r = reach[k];
        double x0, x1, y0, y1;
        if (!groupRange(drop.center.x, drop.radius, width, groupWidth, margin, x0, x1, r.x0, r.x1) ||
            !groupRange(drop.center.y, drop.radius, height, groupHeight, margin, y0, y1, r.y0, r.y1))
            continue;
        reaches[k] = true;
        const glm::vec4 area(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
        for (unsigned int y = r.y0; y <= r.y1; ++y) {
            for (unsigned int x = r.x0; x <= r.x1; ++x) {
                const size_t g = static_cast<size_t>(y) * columns + x;
                ++tiles[g].y;
                areas[g] = glm::vec4(glm::min(glm::vec2(areas[g]), glm::vec2(area)),
                                     glm::max(glm::vec2(areas[g].z, areas[g].w), glm::vec2(area.z, area.w)));
            }
        }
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
