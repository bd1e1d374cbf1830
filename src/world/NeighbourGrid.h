#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

// A uniform grid over the fish positions of one frame. For every fish it lists the fish that
// may lie within the radius it was built for, in ascending list order (the fish itself
// included), so a caller that tests each candidate exactly and sums in that order gets the
// same bits as a scan over the whole list. Buffers are kept between frames: rebuilding for a
// swarm that did not grow allocates nothing.
class NeighbourGrid {
public:
    // Indexes `positions` for searches up to `radius`. Returns false, and indexes nothing,
    // when the radius gives no usable cell (zero, negative, NaN, infinite, or so small or
    // large that cell coordinates lose their meaning); the caller then scans everything.
    bool build(const std::vector<glm::vec3>& positions, float radius);

    // Candidates of fish `index` of the last successful build, ascending.
    std::span<const std::uint32_t> candidates(std::size_t index) const;

private:
    struct Entry {
        std::int64_t key;
        std::uint32_t index;
    };

    std::int64_t keyOf(glm::vec3 p) const;
    void gatherCandidates(std::size_t cell);

    float cellInverse = 0.0f;
    float coordinateLimit = 0.0f;
    std::vector<Entry> entries;              // every fish, sorted by cell, then by list index
    std::vector<std::int64_t> cellKeys;      // the occupied cells, ascending
    std::vector<std::uint32_t> cellStart;    // first entry of each cell, plus one past the end
    std::vector<std::uint32_t> cellOfFish;   // fish index -> occupied cell
    std::vector<std::uint32_t> candidateStart; // per cell, plus one past the end
    std::vector<std::uint32_t> candidateList;
};
