#include "water/WaterTiles.h"

#include <algorithm>
#include <cstdint>

WaterTiles::WaterTiles(unsigned int width, unsigned int height)
{
    const unsigned int cellsX = width > 0 ? width - 1 : 0;
    const unsigned int cellsZ = height > 0 ? height - 1 : 0;
    indices.reserve(6 * static_cast<std::size_t>(cellsX) * cellsZ);
    for (unsigned int tj = 0; tj < cellsZ; tj += tileCells) {
        for (unsigned int ti = 0; ti < cellsX; ti += tileCells) {
            const unsigned int iEnd = std::min(ti + tileCells, cellsX);
            const unsigned int jEnd = std::min(tj + tileCells, cellsZ);
            Tile tile;
            tile.first = indices.size();
            for (unsigned int j = tj; j < jEnd; ++j) {
                for (unsigned int i = ti; i < iEnd; ++i) {
                    const unsigned int k = j * width + i;
                    for (unsigned int index : {k, k + width, k + 1, k + 1, k + width, k + width + 1})
                        indices.push_back(index);
                }
            }
            tile.count = static_cast<int>(indices.size() - tile.first);
            const auto x = [width](unsigned int i) { return static_cast<float>(i) / static_cast<float>(width) - 0.5f; };
            const auto z = [height](unsigned int j) { return static_cast<float>(j) / static_cast<float>(height) - 0.5f; };
            tile.low = glm::vec3(x(ti), 0.5f - heightMargin, z(tj));
            tile.high = glm::vec3(x(iEnd), 0.5f + heightMargin, z(jEnd));
            tiles.push_back(tile);
        }
    }
}

void WaterTiles::select(const glm::mat4& clipFromMesh)
{
    counts.clear();
    offsets.clear();
    std::size_t runEnd = SIZE_MAX; // the index just past the last run, if it can be extended
    for (const Tile& tile : tiles) {
        // Outside when all eight corners are beyond the same clip plane (-w <= x, y, z <= w).
        // The planes are linear in homogeneous coordinates, so corners behind the eye need no
        // special case.
        unsigned int insideSomewhere = 0; // bit p: some corner is on the inner side of plane p
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 p((corner & 1) ? tile.high.x : tile.low.x, (corner & 2) ? tile.high.y : tile.low.y,
                              (corner & 4) ? tile.high.z : tile.low.z);
            const glm::vec4 c = clipFromMesh * glm::vec4(p, 1.0f);
            insideSomewhere |= (c.x >= -c.w ? 1u : 0u) | (c.x <= c.w ? 2u : 0u) | (c.y >= -c.w ? 4u : 0u) |
                               (c.y <= c.w ? 8u : 0u) | (c.z >= -c.w ? 16u : 0u) | (c.z <= c.w ? 32u : 0u);
        }
        if (insideSomewhere != 63u)
            continue;
        if (tile.first == runEnd) {
            counts.back() += tile.count;
        } else {
            counts.push_back(tile.count);
            offsets.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(tile.first * sizeof(unsigned int))));
        }
        runEnd = tile.first + static_cast<std::size_t>(tile.count);
    }
}
