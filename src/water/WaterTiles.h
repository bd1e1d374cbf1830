#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <vector>

// The surface mesh's triangles in square tiles of cells, each tile a run of the index buffer,
// so a frame draws only the tiles that can reach the view. Triangle set-up runs on one thread
// in the software rasteriser, and the whole grid is 130 050 triangles: seen from under the
// surface or from its edge, most of them are off screen. Kept apart from the GPU so the choice
// can be checked without a context.
class WaterTiles {
public:
    // Cells a tile spans along each axis; the last tile of a row or column may be narrower.
    static constexpr unsigned int tileCells = 16;
    // How far a vertex may move up or down from the rest surface, in mesh units: the water
    // passes hold heights within 0.25 (MAX_WATER_HEIGHT in water_state.glsl); twice that leaves
    // room for an edited drawing program that lifts the surface further.
    static constexpr float heightMargin = 0.5f;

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
    // Filled by select: the runs to draw, as index counts and byte offsets into the index buffer.
    std::vector<int> counts;
    std::vector<const void*> offsets;

    // Keeps the tiles whose box is not wholly outside one plane of the view volume of
    // `clipFromMesh` (projection * view * model), joining neighbours in the index buffer into
    // one run. Conservative: a tile that may show a pixel is always kept.
    void select(const glm::mat4& clipFromMesh);
};
