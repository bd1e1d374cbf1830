#include "water/WaterTiles.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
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
