#include "world/NeighbourGrid.h"

#include <algorithm>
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
    for (std::size_t e = 0; e < count; ++e) {
        if (cellKeys.empty() || cellKeys.back() != entries[e].key) {
            cellKeys.push_back(entries[e].key);
            cellStart.push_back(static_cast<std::uint32_t>(e));
        }
        cellOfFish[entries[e].index] = static_cast<std::uint32_t>(cellKeys.size() - 1);
    }
    cellStart.push_back(static_cast<std::uint32_t>(count));

    // Fish of one cell share their candidates, so each list is gathered once per cell.
    candidateStart.clear();
    candidateList.clear();
    for (std::size_t c = 0; c < cellKeys.size(); ++c) {
        candidateStart.push_back(static_cast<std::uint32_t>(candidateList.size()));
        gatherCandidates(c);
    }
    candidateStart.push_back(static_cast<std::uint32_t>(candidateList.size()));
    return true;
}

std::span<const std::uint32_t> NeighbourGrid::candidates(std::size_t index) const
{
    const std::uint32_t cell = cellOfFish[index];
    return std::span<const std::uint32_t>(candidateList).subspan(candidateStart[cell],
                                                                 candidateStart[cell + 1] - candidateStart[cell]);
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

void NeighbourGrid::gatherCandidates(std::size_t cell)
{
    const std::size_t first = candidateList.size();
    const std::int64_t key = cellKeys[cell];
    // x varies fastest in a key, so the three cells of a row along x form one key range.
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const std::int64_t low = key + (dz * side + dy) * side - 1;
            const std::int64_t high = low + 2;
            auto it = std::lower_bound(cellKeys.begin(), cellKeys.end(), low);
            for (; it != cellKeys.end() && *it <= high; ++it) {
                const std::size_t c = static_cast<std::size_t>(it - cellKeys.begin());
                for (std::uint32_t e = cellStart[c]; e < cellStart[c + 1]; ++e)
                    candidateList.push_back(entries[e].index);
            }
        }
    }
    // Sums over the candidates must run in list order to match the full scan bit for bit.
    std::sort(candidateList.begin() + static_cast<std::ptrdiff_t>(first), candidateList.end());
}
