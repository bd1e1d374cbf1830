#include "world/NeighbourGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Cell coordinates are clamped to [-reach, reach] cells. Clamping keeps cells of nearby fish
// adjacent, and keeps the rounding of position / cell below 1/128 of a cell.
constexpr float reach = 65536.0f;
constexpr std::int64_t offset = 65536 + 3; // room for a clamped cell and its neighbours
constexpr std::int64_t side = 2 * offset + 1;

// Cells a little wider than the radius: a pair whose rounded distance is at most the radius
// can be a few ulps further apart, and position / cell is rounded too. With this margin such
// a pair always lies in the same or adjacent cells.
constexpr float cellMargin = 1.0f + 1.0f / 32.0f;

} // namespace

bool NeighbourGrid::build(const std::vector<glm::vec3>& positions, float radius)
{
    const float cell = radius * cellMargin;
    cellInverse = 1.0f / cell;
    coordinateLimit = cell * reach;
    if (!(radius > 0.0f) || !std::isnormal(cell) || !std::isnormal(cellInverse) || !std::isfinite(coordinateLimit))
        return false;

    const std::size_t count = positions.size();
    entries.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = {keyOf(positions[i]), static_cast<std::uint32_t>(i)};
    // The index breaks ties, so every cell lists its fish in list order.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });

    cellKeys.clear();
    cellStart.clear();
    cellOfFish.resize(count);
    fishByCell.resize(count);
    for (std::size_t e = 0; e < count; ++e) {
        if (cellKeys.empty() || cellKeys.back() != entries[e].key) {
            cellKeys.push_back(entries[e].key);
            cellStart.push_back(static_cast<std::uint32_t>(e));
        }
        cellOfFish[entries[e].index] = static_cast<std::uint32_t>(cellKeys.size() - 1);
        fishByCell[e] = entries[e].index;
    }
    cellStart.push_back(static_cast<std::uint32_t>(count));
    return true;
}

std::span<const std::uint32_t> NeighbourGrid::fishOf(std::size_t cell) const
{
    return std::span<const std::uint32_t>(fishByCell).subspan(cellStart[cell], cellStart[cell + 1] - cellStart[cell]);
}

std::int64_t NeighbourGrid::keyOf(glm::vec3 p) const
{
    std::int64_t key = 0;
    for (int axis = 2; axis >= 0; --axis) {
        // Written so that NaN lands on the low edge: such a fish is nobody's neighbour anyway.
        const float x = p[axis] > coordinateLimit ? coordinateLimit : (p[axis] >= -coordinateLimit ? p[axis] : -coordinateLimit);
        const auto cell = static_cast<std::int64_t>(std::floor(x * cellInverse));
        key = key * side + cell + offset;
    }
    return key;
}

void NeighbourGrid::gatherCandidates(std::size_t cell, std::vector<std::uint32_t>& out,
                                     std::vector<std::uint64_t>& marks) const
{
    // The candidates come as up to 27 ascending runs, one per cell. Marking them in a bit set
    // of the whole swarm and reading it back in word order lists them ascending in time linear
    // in their number, where sorting them costs a logarithm more.
    marks.resize((entries.size() + 63) / 64);
    std::size_t lowWord = marks.size(), highWord = 0;
    const std::int64_t key = cellKeys[cell];
    // x varies fastest in a key, so the three cells of a row along x form one key range.
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const std::int64_t low = key + (dz * side + dy) * side - 1;
            const std::int64_t high = low + 2;
            auto it = std::lower_bound(cellKeys.begin(), cellKeys.end(), low);
            for (; it != cellKeys.end() && *it <= high; ++it) {
                const std::size_t c = static_cast<std::size_t>(it - cellKeys.begin());
                for (std::uint32_t e = cellStart[c]; e < cellStart[c + 1]; ++e) {
                    const std::uint32_t index = fishByCell[e];
                    marks[index / 64] |= std::uint64_t(1) << (index % 64);
                    lowWord = std::min<std::size_t>(lowWord, index / 64);
                    highWord = std::max<std::size_t>(highWord, index / 64);
                }
            }
        }
    }
    out.clear();
    for (std::size_t w = lowWord; w <= highWord && w < marks.size(); ++w) {
        for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1)
            out.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
        // Left clear for the next cell.
        marks[w] = 0;
    }
}
