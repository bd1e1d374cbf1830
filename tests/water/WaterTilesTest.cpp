#include "water/WaterTiles.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace {

// The scene's surface: 256 x 256 vertices, mesh units scaled into the world by 29.03, seen
// through the window's 45 degree projection.
const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(29.033335f));

glm::mat4 clipFromMesh(glm::vec3 eye, glm::vec3 target, float aspect = 16.0f / 9.0f)
{
    const glm::vec3 up = std::abs(glm::normalize(target - eye).y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::perspective(glm::radians(45.0f), aspect, 0.1f, 100.0f) * glm::lookAt(eye, target, up) * model;
}

// The cells (as their first index) of the tiles that select kept.
std::vector<bool> keptTiles(const WaterTiles& tiles)
{
    std::vector<bool> kept(tiles.tiles.size(), false);
    for (size_t run = 0; run < tiles.counts.size(); ++run) {
        const size_t first = reinterpret_cast<std::uintptr_t>(tiles.offsets[run]) / sizeof(unsigned int);
        for (size_t t = 0; t < tiles.tiles.size(); ++t)
            if (tiles.tiles[t].first >= first && tiles.tiles[t].first < first + static_cast<size_t>(tiles.counts[run]))
                kept[t] = true;
    }
    return kept;
}

enum class Kept { all, some, none };

} // namespace

TEST(WaterTiles, EveryCellOnceTileByTileWithTheGridCornersInPlace)
{
    for (unsigned int size : {2u, 17u, 18u, 256u}) {
        const WaterTiles tiles(size, size);
        const unsigned int cells = size - 1;
        ASSERT_EQ(6u * cells * cells, tiles.indices.size()) << size;
        EXPECT_EQ((std::vector<unsigned int>{0, size, 1, 1, size, size + 1}),
                  std::vector<unsigned int>(tiles.indices.begin(), tiles.indices.begin() + 6));
        const unsigned int k = (size - 2) * size + size - 2;
        EXPECT_EQ((std::vector<unsigned int>{k, k + size, k + 1, k + 1, k + size, k + size + 1}),
                  std::vector<unsigned int>(tiles.indices.end() - 6, tiles.indices.end()));
        // Each cell's first index appears exactly once, and the tiles' runs follow each other.
        std::vector<int> seen(static_cast<size_t>(size) * size, 0);
        for (size_t n = 0; n < tiles.indices.size(); n += 6)
            ++seen[tiles.indices[n]];
        for (unsigned int j = 0; j < size; ++j)
            for (unsigned int i = 0; i < size; ++i)
                ASSERT_EQ((i < cells && j < cells) ? 1 : 0, seen[j * size + i]) << size << ": cell " << i << "," << j;
        size_t next = 0;
        for (const WaterTiles::Tile& tile : tiles.tiles) {
            ASSERT_EQ(next, tile.first);
            next += static_cast<size_t>(tile.count);
            // Every vertex of the run lies in the tile's box.
            for (size_t n = tile.first; n < next; ++n) {
                const float x = static_cast<float>(tiles.indices[n] % size) / static_cast<float>(size) - 0.5f;
                const float z = static_cast<float>(tiles.indices[n] / size) / static_cast<float>(size) - 0.5f;
                ASSERT_TRUE(x >= tile.low.x && x <= tile.high.x && z >= tile.low.z && z <= tile.high.z) << size;
            }
        }
        EXPECT_EQ(tiles.indices.size(), next);
    }
}

// A tile left out must show nothing: no vertex of it, at any height the water can take,
// projects inside the view. A view that sees the whole surface keeps it as one run, one that
// looks away keeps nothing, and the partial views keep some tiles and leave some.
TEST(WaterTiles, LeavesOutOnlyTilesOutsideTheView)
{
    const struct {
        const char* name;
        glm::vec3 eye;
        glm::vec3 target;
        Kept expect;
    } views[] = {
        {"above, the whole pool", {0, 60, 0}, {0, 0, 0}, Kept::all},
        {"above, looking up", {0, 60, 0}, {0, 100, 0}, Kept::none},
        {"under the surface, looking up at a corner", {5, 8, 5}, {20, 14.5f, 20}, Kept::some},
        {"in the surface, along it", {0, 14.5f, 0}, {20, 14.5f, 3}, Kept::some},
        {"outside the pool, along a wall", {-20, 16, -20}, {-14, 14, 20}, Kept::some},
        {"below the floor, looking down", {0, -20, 0}, {0, -40, 0}, Kept::none},
        {"close to a wave crest", {0, 20, 0}, {1, 14.5f, 1}, Kept::some},
    };
    WaterTiles tiles(256, 256);
    for (const auto& view : views) {
        const glm::mat4 clip = clipFromMesh(view.eye, view.target);
        tiles.select(clip);
        const std::vector<bool> kept = keptTiles(tiles);
        const size_t keptCount = static_cast<size_t>(std::count(kept.begin(), kept.end(), true));
        switch (view.expect) {
        case Kept::all:
            EXPECT_EQ(tiles.tiles.size(), keptCount) << view.name;
            EXPECT_EQ(1u, tiles.counts.size()) << view.name << ": neighbouring tiles make one run";
            break;
        case Kept::none:
            EXPECT_EQ(0u, keptCount) << view.name;
            EXPECT_TRUE(tiles.counts.empty()) << view.name;
            break;
        case Kept::some:
            EXPECT_GT(keptCount, 0u) << view.name;
            EXPECT_LT(keptCount, tiles.tiles.size()) << view.name;
            break;
        }
        for (size_t t = 0; t < tiles.tiles.size(); ++t) {
            if (kept[t])
                continue;
            const WaterTiles::Tile& tile = tiles.tiles[t];
            for (size_t n = tile.first; n < tile.first + static_cast<size_t>(tile.count); ++n) {
                const float x = static_cast<float>(tiles.indices[n] % 256) / 256.0f - 0.5f;
                const float z = static_cast<float>(tiles.indices[n] / 256) / 256.0f - 0.5f;
                for (float lift : {-0.25f, 0.0f, 0.25f}) {
                    const glm::vec4 c = clip * glm::vec4(x, 0.5f + lift, z, 1.0f);
                    const bool inside = c.w > 0 && std::abs(c.x) < c.w && std::abs(c.y) < c.w && std::abs(c.z) < c.w;
                    ASSERT_FALSE(inside) << view.name << ": tile " << t << " left out but vertex " << tiles.indices[n]
                                         << " at lift " << lift << " is in view";
                }
            }
        }
    }
}

namespace {

// Every triangle select chose, full-detail runs and coarser tiles alike, as grid indices.
std::vector<std::array<unsigned int, 3>> drawnTriangles(const WaterTiles& tiles)
{
    std::vector<std::array<unsigned int, 3>> triangles;
    for (size_t run = 0; run < tiles.counts.size(); ++run) {
        const size_t first = reinterpret_cast<std::uintptr_t>(tiles.offsets[run]) / sizeof(unsigned int);
        for (size_t n = first; n < first + static_cast<size_t>(tiles.counts[run]); n += 3)
            triangles.push_back({tiles.indices[n], tiles.indices[n + 1], tiles.indices[n + 2]});
    }
    for (size_t n = 0; n + 2 < tiles.coarseIndices.size(); n += 3)
        triangles.push_back({tiles.coarseIndices[n], tiles.coarseIndices[n + 1], tiles.coarseIndices[n + 2]});
    return triangles;
}

} // namespace

// With the far tiles coarser the surface must stay closed and unfolded: over the whole grid,
// every edge inside it is shared by exactly two triangles and every edge on its rim belongs to
// one (a coarse tile next to a finer one takes the finer one's vertices on the shared edge, so
// there is no T-junction to crack open), the triangles all turn the way the full-detail cells
// do, and their areas add up to the grid's.
TEST(WaterTiles, CoarserFarTilesKeepTheSurfaceClosed)
{
    const struct {
        const char* name;
        unsigned int size;
        glm::vec3 eye; // mesh units
        float pixelsPerUnit;
        bool everyLevel; // the view spans all four levels
    } views[] = {
        {"eye low over a corner", 256, {-0.5f, 0.55f, -0.5f}, 300.0f, true},
        {"eye over the middle", 256, {0.0f, 0.6f, 0.0f}, 300.0f, false},
        {"eye far above", 256, {0.0f, 4.0f, 0.0f}, 869.0f, false},
        {"eye over the narrow tiles' corner", 18, {0.5f, 0.55f, 0.5f}, 10.0f, false},
        {"eye low over a corner, odd last tiles", 250, {0.4f, 0.52f, 0.45f}, 300.0f, true},
    };
    for (const auto& view : views) {
        WaterTiles tiles(view.size, view.size);
        // A view from high above keeps every tile; the detail alone picks the levels.
        tiles.select(clipFromMesh({0, 60, 0}, {0, 0, 0}, 1.0f), WaterTiles::Detail{view.eye, view.pixelsPerUnit});
        ASSERT_EQ(tiles.tiles.size(), tiles.levels.size()) << view.name;
        std::array<int, WaterTiles::levelCount> used{};
        for (int level : tiles.levels) {
            ASSERT_GE(level, 0) << view.name << ": every tile is in view";
            ++used[static_cast<size_t>(level)];
        }
        if (view.everyLevel) {
            for (int level = 0; level < WaterTiles::levelCount; ++level)
                EXPECT_GT(used[static_cast<size_t>(level)], 0) << view.name << ": level " << level;
        }
        EXPECT_FALSE(tiles.coarseIndices.empty()) << view.name;

        const unsigned int n = view.size;
        std::map<std::pair<unsigned int, unsigned int>, int> edges;
        long long twiceArea = 0;
        for (const auto& t : drawnTriangles(tiles)) {
            const auto at = [n](unsigned int v) { return glm::ivec2(static_cast<int>(v % n), static_cast<int>(v / n)); };
            const glm::ivec2 a = at(t[0]), b = at(t[1]), c = at(t[2]);
            // The full-detail cell (i,j), (i,j+1), (i+1,j) has a cross product of -1 in (x, z).
            const long long cross = static_cast<long long>(b.x - a.x) * (c.y - a.y) -
                                    static_cast<long long>(b.y - a.y) * (c.x - a.x);
            ASSERT_LT(cross, 0) << view.name << ": triangle " << t[0] << "," << t[1] << "," << t[2];
            twiceArea -= cross;
            for (int e = 0; e < 3; ++e)
                ++edges[std::minmax(t[static_cast<size_t>(e)], t[static_cast<size_t>((e + 1) % 3)])];
        }
        EXPECT_EQ(static_cast<long long>(2) * (n - 1) * (n - 1), twiceArea) << view.name;
        for (const auto& [edge, count] : edges) {
            const glm::ivec2 a(static_cast<int>(edge.first % n), static_cast<int>(edge.first / n));
            const glm::ivec2 b(static_cast<int>(edge.second % n), static_cast<int>(edge.second / n));
            const int last = static_cast<int>(n) - 1;
            const bool rim = (a.x == b.x && (a.x == 0 || a.x == last)) || (a.y == b.y && (a.y == 0 || a.y == last));
            ASSERT_EQ(rim ? 1 : 2, count) << view.name << ": edge (" << a.x << "," << a.y << ")-(" << b.x << ","
                                          << b.y << ")";
        }
    }
}

// Without a detail every tile kept is drawn in full; with one, a tile is never finer than a
// tile nearer the eye, and a close eye keeps its own tile in full.
TEST(WaterTiles, FartherTilesAreNeverFiner)
{
    WaterTiles tiles(256, 256);
    const glm::mat4 clip = clipFromMesh({0, 60, 0}, {0, 0, 0}, 1.0f);
    tiles.select(clip);
    EXPECT_TRUE(tiles.coarseIndices.empty());
    EXPECT_TRUE(std::all_of(tiles.levels.begin(), tiles.levels.end(), [](int level) { return level == 0; }));

    const glm::vec3 eye(-0.45f, 0.52f, -0.45f);
    tiles.select(clip, WaterTiles::Detail{eye, 1738.0f});
    // To the nearest point of the tile at rest.
    const auto distance = [&](const WaterTiles::Tile& tile) {
        const glm::vec3 nearest(std::clamp(eye.x, tile.low.x, tile.high.x), 0.5f, std::clamp(eye.z, tile.low.z, tile.high.z));
        return glm::length(eye - nearest);
    };
    for (size_t a = 0; a < tiles.tiles.size(); ++a) {
        for (size_t b = 0; b < tiles.tiles.size(); ++b) {
            if (distance(tiles.tiles[a]) < distance(tiles.tiles[b])) {
                ASSERT_LE(tiles.levels[a], tiles.levels[b]) << "tile " << a << " is nearer than tile " << b;
            }
        }
    }
    EXPECT_EQ(0, tiles.levels[0]) << "the tile under the eye";
}
