#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <vector>

// The surface mesh's triangles in square tiles of cells, each tile a run of the index buffer,
// so a frame draws only the tiles that can reach the view. Triangle set-up runs on one thread
// in the software rasteriser, and the whole grid is 130 050 triangles: seen from under the
// surface or from its edge, most of them are off screen, and seen from above most of them are
// a few pixels wide. So a tile far from the eye may also be drawn coarser, using every second,
// fourth or eighth vertex; along an edge it shares with a finer tile it uses the finer tile's
// vertices, so the surface stays closed. The grid's vertices are never moved: a coarse tile
// only leaves some out. Kept apart from the GPU so the choice can be checked without a context.
class WaterTiles {
public:
    // Cells a tile spans along each axis; the last tile of a row or column may be narrower.
    static constexpr unsigned int tileCells = 16;
    // How far a vertex may move up or down from the rest surface, in mesh units: the water
    // passes hold heights within 0.25 (MAX_WATER_HEIGHT in water_state.glsl); twice that leaves
    // room for an edited drawing program that lifts the surface further.
    static constexpr float heightMargin = 0.5f;
    // Levels of detail: level l uses every (2^l)-th vertex of the grid along each axis.
    static constexpr int levelCount = 4;
    // A tile is drawn at the coarsest level whose cells stay within this many pixels on screen
    // (per-pixel normals carry the ripples between the vertices).
    static constexpr float cellPixels = 24.0f;

    // Where the view is, for picking the levels: the eye in mesh units and the pixels one mesh
    // unit covers at one mesh unit of distance.
    struct Detail {
        glm::vec3 eye{0.0f};
        float pixelsPerUnit = 0.0f;
    };

    struct Tile {
        glm::vec3 low;  // the box the tile's triangles stay inside, in mesh units
        glm::vec3 high;
        std::size_t first = 0; // first index of its run
        int count = 0;         // indices in its run
    };

    // Vertex (i, j) of the grid is index j * width + i at (i / width - 0.5, 0.5, j / height - 0.5).
    // Cells are taken tile by tile (tiles row by row, cells row by row inside a tile), two
    // triangles each, so the first and the last cell of the grid keep their places.
    WaterTiles(unsigned int width, unsigned int height);

    std::vector<unsigned int> indices;
    std::vector<Tile> tiles;
    unsigned int tilesX = 0; // tiles along a row; tiles[tj * tilesX + ti]
    unsigned int tilesZ = 0;
    // Filled by select: the runs of full-detail tiles to draw, as index counts and byte offsets
    // into `indices`.
    std::vector<int> counts;
    std::vector<const void*> offsets;
    // Filled by select: the triangles of the coarser tiles kept, as indices of the grid.
    std::vector<unsigned int> coarseIndices;
    // Filled by select: each tile's level, or -1 when it was left out.
    std::vector<int> levels;

    // Keeps the tiles whose box is not wholly outside one plane of the view volume of
    // `clipFromMesh` (projection * view * model), joining neighbours in the index buffer into
    // one run. Conservative: a tile that may show a pixel is always kept. Every tile kept is
    // drawn in full.
    void select(const glm::mat4& clipFromMesh);
    // The same tiles, each kept one at the level its distance from `detail.eye` allows.
    void select(const glm::mat4& clipFromMesh, const Detail& detail);

private:
    unsigned int width = 0;
    unsigned int height = 0;

    bool inView(const Tile& tile, const glm::mat4& clipFromMesh) const;
    int levelFor(const Tile& tile, const Detail& detail) const;
    // The vertex columns (or rows) from `first` to `end` that a tile at `level` uses: at most
    // one a cell, then the end. Fixed-size, as select runs every frame.
    struct Columns {
        std::array<unsigned int, tileCells + 1> at{};
        unsigned int count = 0;
    };
    static Columns columns(unsigned int first, unsigned int end, int level);
    // Appends tile (ti, tj) at `level` to coarseIndices, stitched to its finer neighbours.
    void addCoarseTile(unsigned int ti, unsigned int tj, int level);
};
