#include "world/NeighbourGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// The candidates listed for the cell that holds fish `index`; that fish among them.
std::vector<std::uint32_t> candidatesOf(const NeighbourGrid& grid, std::size_t index)
{
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint64_t> marks;
    grid.gatherCandidates(grid.cellOf(index), candidates, marks);
    EXPECT_EQ(marks.end(), std::find_if(marks.begin(), marks.end(), [](std::uint64_t w) { return w != 0; }))
        << "scratch left dirty";
    const auto own = grid.fishOf(grid.cellOf(index));
    EXPECT_NE(own.end(), std::find(own.begin(), own.end(), index)) << "fish " << index << " not in its cell";
    return candidates;
}

} // namespace

TEST(NeighbourGrid, RefusesRadiiThatGiveNoCell)
{
    const std::vector<glm::vec3> positions = {{0, 0, 0}, {1, 1, 1}};
    for (const float radius : {0.0f, -1.0f, NAN, INFINITY, FLT_MAX, 1.0e-39f}) {
        NeighbourGrid grid;
        EXPECT_FALSE(grid.build(positions, radius)) << radius;
    }
}

TEST(NeighbourGrid, ListsEveryFishWithinTheRadiusInAscendingOrder)
{
    // Awkward positions: a lattice whose spacing is the radius (pairs exactly at the radius, on
    // cell faces, negative coordinates), the same with a radius that is no binary fraction, and
    // far outliers with partners a radius away.
    for (const float radius : {3.0f, 0.3f}) {
        SCOPED_TRACE(radius);
        std::vector<glm::vec3> positions;
        for (int z = -2; z <= 2; ++z)
            for (int y = -2; y <= 2; ++y)
                for (int x = -2; x <= 2; ++x)
                    positions.emplace_back(x * radius, y * radius, z * radius);
        for (const float far : {1.0e6f, -202750.0f, 3.0e38f}) {
            positions.emplace_back(far, 0.0f, 0.0f);
            positions.emplace_back(far + radius, 0.0f, 0.0f);
        }
        positions.emplace_back(NAN, 0.0f, 0.0f);

        NeighbourGrid grid;
        ASSERT_TRUE(grid.build(positions, radius));
        for (size_t i = 0; i < positions.size(); ++i) {
            const auto candidates = candidatesOf(grid, i);
            EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end())) << "fish " << i;
            EXPECT_EQ(candidates.end(), std::adjacent_find(candidates.begin(), candidates.end())) << "fish " << i;
            for (size_t j = 0; j < positions.size(); ++j) {
                if (glm::length(positions[j] - positions[i]) <= radius) {
                    EXPECT_TRUE(std::binary_search(candidates.begin(), candidates.end(), j))
                        << "fish " << j << " missing for fish " << i;
                }
            }
        }
    }
}

TEST(NeighbourGrid, LeavesOutFishFarAway)
{
    // What the index is for: fish a few cells apart never meet in a scan.
    const std::vector<glm::vec3> positions = {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {0.5f, 0, 0}};
    NeighbourGrid grid;
    ASSERT_TRUE(grid.build(positions, 3.0f));
    const std::vector<std::vector<std::uint32_t>> expected = {{0}, {1, 3}, {2}, {1, 3}};
    for (size_t i = 0; i < positions.size(); ++i) {
        const auto candidates = candidatesOf(grid, i);
        EXPECT_EQ(expected[i], candidates) << "fish " << i;
    }
}
