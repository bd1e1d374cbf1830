#include "water/DropTiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

Drop drop(float x, float y, float radius, float strength = 0.01f)
{
    Drop d;
    d.center = glm::vec2(x, y);
    d.radius = radius;
    d.strength = strength;
    return d;
}

// The work groups (column + 4 * row) whose run holds the drop of the given strength.
std::set<unsigned int> groupsHolding(const DropTiles& sorted, float strength)
{
    std::set<unsigned int> groups;
    for (unsigned int g = 0; g < sorted.tiles.size(); ++g)
        for (unsigned int k = sorted.tiles[g].x; k < sorted.tiles[g].x + sorted.tiles[g].y; ++k)
            if (sorted.entries[k].w == strength)
                groups.insert(g);
    return groups;
}

} // namespace

// A 64 x 64 grid in 16 x 16 groups: 4 x 4 groups, texel i at i / 64.
TEST(DropTiles, EachDropGoesToTheGroupsItReaches)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::set<unsigned int> all;
    for (unsigned int g = 0; g < 16; ++g)
        all.insert(g);
    struct Case {
        const char* name;
        Drop drop;
        std::set<unsigned int> groups;
    };
    const std::vector<Case> cases = {
        {"inside one group", drop(8 / 64.0f, 40 / 64.0f, 2 / 64.0f), {8}},
        {"across four groups", drop(0.5f, 0.5f, 3 / 64.0f), {5, 6, 9, 10}},
        {"centre outside, reaching in", drop(-0.02f, 0.1f, 0.05f), {0}},
        {"beyond the far corner, reaching in", drop(1.01f, 1.01f, 0.05f), {15}},
        {"outside, not reaching", drop(-0.5f, 0.5f, 0.2f), {}},
        {"radius 0", drop(0.5f, 0.5f, 0.0f), {}},
        {"negative radius", drop(0.5f, 0.5f, -1.0f), {}},
        {"NaN radius", drop(0.5f, 0.5f, nan), {}},
        {"NaN centre", drop(nan, 0.5f, 0.1f), {}},
        {"infinite centre", drop(inf, 0.5f, 0.1f), {}},
        {"infinite radius", drop(0.5f, 0.5f, inf), all},
        {"huge radius", drop(0.5f, 0.5f, 3e38f), all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropTiles sorted;
        sorted.sort({c.drop}, 64, 64, 16, 16);
        ASSERT_EQ(16u, sorted.tiles.size());
        EXPECT_EQ(c.groups, groupsHolding(sorted, c.drop.strength));
        EXPECT_EQ(c.groups.size(), sorted.entries.size()) << "one entry per group reached";
    }
}

TEST(DropTiles, RunsFollowTheListAndCoverPartialGroups)
{
    // 40 x 24 texels in 16 x 16 groups: 3 x 2 groups, the last column and row only partly used.
    const std::vector<Drop> drops = {drop(0.9f, 0.9f, 0.05f, 1.0f), drop(0.1f, 0.1f, 0.05f, 2.0f),
                                     drop(0.95f, 0.95f, 0.02f, 3.0f), drop(0.92f, 0.9f, 0.05f, 4.0f)};
    DropTiles sorted;
    sorted.sort(drops, 40, 24, 16, 16);
    ASSERT_EQ(6u, sorted.tiles.size());
    const glm::uvec2 last = sorted.tiles[5];
    std::vector<float> run;
    for (unsigned int k = last.x; k < last.x + last.y; ++k)
        run.push_back(sorted.entries[k].w);
    EXPECT_EQ((std::vector<float>{1.0f, 3.0f, 4.0f}), run) << "the corner group's drops in list order";
    EXPECT_EQ((std::set<unsigned int>{0}), groupsHolding(sorted, 2.0f));
    // The runs follow one another without gaps or overlaps.
    unsigned int next = 0;
    for (const glm::uvec2& tile : sorted.tiles) {
        EXPECT_EQ(next, tile.x);
        next += tile.y;
    }
    EXPECT_EQ(next, sorted.entries.size());
    // The groups the drop pass runs: those holding a drop, row by row, with their place and run.
    std::vector<glm::uvec4> expected;
    for (unsigned int g = 0; g < sorted.tiles.size(); ++g)
        if (sorted.tiles[g].y > 0)
            expected.emplace_back(g % 3, g / 3, sorted.tiles[g]);
    EXPECT_EQ(expected, sorted.reached);
    EXPECT_EQ(glm::uvec4(2, 1, last), sorted.reached.back());
}

// A pass whose groups read two texels beyond their own also gets the drops that reach only
// those, and learns which texels its drops reach. 64 x 64 texels in 16 x 16 groups, texel i at
// i / 64.
TEST(DropTiles, AMarginAddsTheGroupsThatReadWhatADropReaches)
{
    struct Case {
        const char* name;
        Drop drop;
        std::set<unsigned int> groups;
        glm::vec4 area; // the texels reached: lowest column and row, highest column and row
    };
    const std::vector<Case> cases = {
        {"well inside one group", drop(8 / 64.0f, 40 / 64.0f, 2 / 64.0f, 1.0f), {8}, {6, 38, 10, 42}},
        {"two texels into the next group", drop(17.5f / 64, 8 / 64.0f, 1.5f / 64, 2.0f), {0, 1}, {16, 6, 19, 10}},
        {"two texels short of the next group", drop(45 / 64.0f, 8 / 64.0f, 1.5f / 64, 3.0f), {2, 3}, {43, 6, 47, 10}},
        {"outside, reaching only the reads beyond the wall", drop(-0.03f, 8 / 64.0f, 0.01f, 4.0f), {0}, {-3, 7, -1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropTiles sorted;
        sorted.sort({c.drop}, 64, 64, 16, 16, 2);
        EXPECT_EQ(c.groups, groupsHolding(sorted, c.drop.strength));
        ASSERT_EQ(sorted.tiles.size(), sorted.areas.size());
        for (unsigned int g = 0; g < 16; ++g)
            if (c.groups.count(g))
                EXPECT_EQ(c.area, sorted.areas[g]) << "group " << g;
            else
                EXPECT_GT(sorted.areas[g].x, sorted.areas[g].z) << "group " << g << " reaches nothing";
    }
    // A group's area holds all of its drops.
    DropTiles sorted;
    sorted.sort({drop(8 / 64.0f, 8 / 64.0f, 2 / 64.0f), drop(12 / 64.0f, 4 / 64.0f, 1 / 64.0f)}, 64, 64, 16, 16, 2);
    EXPECT_EQ(glm::vec4(6, 3, 13, 10), sorted.areas[0]);
}
