#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

// A uniform grid over the fish positions of one frame. For every occupied cell it lists the
// fish that may lie within the radius it was built for of any fish in that cell, in ascending
// list order (the cell's own fish included), so a caller that tests each candidate exactly and
// sums in that order gets the same bits as a scan over the whole list. Buffers are kept
// between frames: rebuilding for a swarm that did not grow allocates nothing. Once built, the
// grid is only read, so several threads may gather candidates at once.
class NeighbourGrid {
public:
    // Indexes `positions` for searches up to `radius`. Returns false, and indexes nothing,
    // when the radius gives no usable cell (zero, negative, NaN, infinite, or so small or
    // large that cell coordinates lose their meaning); the caller then scans everything.
    bool build(const std::vector<glm::vec3>& positions, float radius);

    // Occupied cells of the last successful build.
    std::size_t cellCount() const { return cellKeys.size(); }
    // The fish of one cell, ascending.
    std::span<const std::uint32_t> fishOf(std::size_t cell) const;
    // The cell that holds fish `index`.
    std::size_t cellOf(std::size_t index) const { return cellOfFish[index]; }
    // Replaces `out` with the candidates of every fish of `cell`, ascending. `marks` is the
    // caller's scratch (one bit per fish); it is left all zero.
    void gatherCandidates(std::size_t cell, std::vector<std::uint32_t>& out, std::vector<std::uint64_t>& marks) const;

private:
    struct Entry {
        std::int64_t key;
        std::uint32_t index;
    };

    std::int64_t keyOf(glm::vec3 p) const;

    float cellInverse = 0.0f;
    float coordinateLimit = 0.0f;
    std::vector<Entry> entries;             // every fish, sorted by cell, then by list index
    std::vector<std::uint32_t> fishByCell;  // the indices of `entries`, in the same order
    std::vector<std::int64_t> cellKeys;     // the occupied cells, ascending
    std::vector<std::uint32_t> cellStart;   // first entry of each cell, plus one past the end
    std::vector<std::uint32_t> cellOfFish;  // fish index -> occupied cell
};
