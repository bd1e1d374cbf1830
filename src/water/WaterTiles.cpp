#include "water/WaterTiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

WaterTiles::WaterTiles(unsigned int width, unsigned int height) : width(width), height(height)
{
    const unsigned int cellsX = width > 0 ? width - 1 : 0;
    const unsigned int cellsZ = height > 0 ? height - 1 : 0;
    tilesX = (cellsX + tileCells - 1) / tileCells;
    tilesZ = (cellsZ + tileCells - 1) / tileCells;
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

bool WaterTiles::inView(const Tile& tile, const glm::mat4& clipFromMesh) const
{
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
    return insideSomewhere == 63u;
}

int WaterTiles::levelFor(const Tile& tile, const Detail& detail) const
{
    // A coarser cell is at least two wide: a tile narrower than that is drawn in full.
    if ((tile.high.x - tile.low.x) * static_cast<float>(width) < 1.5f ||
        (tile.high.z - tile.low.z) * static_cast<float>(height) < 1.5f)
        return 0;
    const float cell = 1.0f / static_cast<float>(std::min(width, height));
    // Measured to the tile at rest: the box's height margin is for culling, and waves are far
    // smaller than it.
    const glm::vec3 rest(0.5f * (tile.low.x + tile.high.x), 0.5f * (tile.low.y + tile.high.y), 0.5f * (tile.low.z + tile.high.z));
    const glm::vec3 nearest(std::clamp(detail.eye.x, tile.low.x, tile.high.x), rest.y,
                            std::clamp(detail.eye.z, tile.low.z, tile.high.z));
    const float distance = std::max(glm::length(detail.eye - nearest), 1e-6f);
    float pixels = cell * detail.pixelsPerUnit / distance;
    int level = 0;
    while (level < levelCount - 1 && 2.0f * pixels <= cellPixels) {
        pixels *= 2.0f;
        ++level;
    }
    return level;
}

WaterTiles::Columns WaterTiles::columns(unsigned int first, unsigned int end, int level)
{
    // Every (2^level)-th vertex from the tile's first, the last cell widened so that no cell is
    // narrower than two (a narrow last tile has an odd number of cells), then the tile's end.
    // A level's columns include those of every coarser level.
    const unsigned int step = 1u << level;
    Columns result;
    result.at[result.count++] = first;
    for (unsigned int x = first + step; x + (level > 0 ? 1 : 0) < end; x += step)
        result.at[result.count++] = x;
    result.at[result.count++] = end;
    return result;
}

void WaterTiles::addCoarseTile(unsigned int ti, unsigned int tj, int level)
{
    // Along each edge the finer of the two tiles' columns (a neighbour left out or beyond the
    // grid draws nothing there to meet).
    const auto edgeLevel = [&](int ni, int nj) {
        if (ni < 0 || nj < 0 || ni >= static_cast<int>(tilesX) || nj >= static_cast<int>(tilesZ))
            return level;
        const int other = levels[static_cast<std::size_t>(nj) * tilesX + static_cast<std::size_t>(ni)];
        return other < 0 ? level : std::min(level, other);
    };
    const int i = static_cast<int>(ti), j = static_cast<int>(tj);
    const unsigned int i0 = ti * tileCells, j0 = tj * tileCells;
    const unsigned int i1 = std::min(i0 + tileCells, width - 1), j1 = std::min(j0 + tileCells, height - 1);
    const Columns xs = columns(i0, i1, level), zs = columns(j0, j1, level);
    const Columns lowX = columns(j0, j1, edgeLevel(i - 1, j)), highX = columns(j0, j1, edgeLevel(i + 1, j));
    const Columns lowZ = columns(i0, i1, edgeLevel(i, j - 1)), highZ = columns(i0, i1, edgeLevel(i, j + 1));
    const auto vertex = [this](unsigned int x, unsigned int z) { return z * width + x; };
    // A cell's rim has its four corners and at most one vertex a column of each edge between.
    std::array<unsigned int, 4 * (tileCells + 1)> rim;
    std::size_t rimSize = 0;
    // Adds the vertices `at(c)` for the columns c of `along` strictly between a and b, from a on.
    const auto addBetween = [&](const Columns& along, unsigned int a, unsigned int b, auto at) {
        if (a < b) {
            for (unsigned int n = 0; n < along.count; ++n)
                if (along.at[n] > a && along.at[n] < b)
                    rim[rimSize++] = at(along.at[n]);
        } else {
            for (unsigned int n = along.count; n-- > 0;)
                if (along.at[n] > b && along.at[n] < a)
                    rim[rimSize++] = at(along.at[n]);
        }
    };
    for (unsigned int cz = 0; cz + 1 < zs.count; ++cz) {
        for (unsigned int cx = 0; cx + 1 < xs.count; ++cx) {
            const unsigned int x0 = xs.at[cx], x1 = xs.at[cx + 1], z0 = zs.at[cz], z1 = zs.at[cz + 1];
            // The rim runs (x0,z0) -> (x0,z1) -> (x1,z1) -> (x1,z0), the turning sense of the
            // full-detail triangles, through every vertex a finer neighbour has on an edge.
            rimSize = 0;
            rim[rimSize++] = vertex(x0, z0);
            if (cx == 0)
                addBetween(lowX, z0, z1, [&](unsigned int z) { return vertex(x0, z); });
            rim[rimSize++] = vertex(x0, z1);
            if (cz + 2 == zs.count)
                addBetween(highZ, x0, x1, [&](unsigned int x) { return vertex(x, z1); });
            rim[rimSize++] = vertex(x1, z1);
            if (cx + 2 == xs.count)
                addBetween(highX, z1, z0, [&](unsigned int z) { return vertex(x1, z); });
            rim[rimSize++] = vertex(x1, z0);
            if (cz == 0)
                addBetween(lowZ, x1, x0, [&](unsigned int x) { return vertex(x, z0); });
            if (rimSize == 4) {
                // The two triangles of a full-detail cell, scaled.
                coarseIndices.insert(coarseIndices.end(), {rim[0], rim[1], rim[3], rim[3], rim[1], rim[2]});
                continue;
            }
            // A fan about a vertex inside the cell (every cell is at least two wide).
            const unsigned int centre = vertex(x0 + (x1 - x0) / 2, z0 + (z1 - z0) / 2);
            for (std::size_t r = 0; r < rimSize; ++r)
                coarseIndices.insert(coarseIndices.end(), {centre, rim[r], rim[(r + 1) % rimSize]});
        }
    }
}

void WaterTiles::select(const glm::mat4& clipFromMesh)
{
    select(clipFromMesh, Detail{});
}

void WaterTiles::select(const glm::mat4& clipFromMesh, const Detail& detail)
{
    counts.clear();
    offsets.clear();
    coarseIndices.clear();
    levels.assign(tiles.size(), -1);
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        if (inView(tiles[t], clipFromMesh))
            levels[t] = detail.pixelsPerUnit > 0.0f ? levelFor(tiles[t], detail) : 0;
    }
    std::size_t runEnd = SIZE_MAX; // the index just past the last run, if it can be extended
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        if (levels[t] > 0)
            addCoarseTile(static_cast<unsigned int>(t % tilesX), static_cast<unsigned int>(t / tilesX), levels[t]);
        if (levels[t] != 0)
            continue;
        const Tile& tile = tiles[t];
        if (tile.first == runEnd) {
            counts.back() += tile.count;
        } else {
            counts.push_back(tile.count);
            offsets.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(tile.first * sizeof(unsigned int))));
        }
        runEnd = tile.first + static_cast<std::size_t>(tile.count);
    }
}
