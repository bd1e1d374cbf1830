#pragma once

#include "water/Drop.h"

#include <glm/glm.hpp>

#include <vector>

// The drops of one drop pass sorted into the work groups whose texels they touch, so that each
// group of the pass walks only its own drops instead of every drop of the step. Kept apart from
// the GPU so the sorting can be checked without a context.
class DropTiles {
public:
    // Per work group, row by row: x = first entry, y = number of entries.
    std::vector<glm::uvec2> tiles;
    // Per work group, the texels its drops may reach: x, y = the lowest column and row, z, w =
    // the highest, not clamped to the grid (x above z: none).
    std::vector<glm::vec4> areas;
    // The groups that hold a drop, row by row: x, y = the group's column and row, z, w = its tile.
    // The drop pass runs these groups alone, so a drop costs the texels it can reach, not the grid.
    std::vector<glm::uvec4> reached;
    // The drops as the drop program reads them (xy = center, z = radius, w = strength), each
    // group's run in list order, so the heights add up in the order of the list.
    std::vector<glm::vec4> entries;

    // Texel (i, j) of a width x height grid sits at (i / width, j / height) and belongs to work
    // group (i / groupWidth, j / groupHeight). A drop reaches the texels strictly inside its
    // radius; one whose radius is not above 0 or whose centre is not finite reaches none. With a
    // `margin`, a group also holds the drops that reach within `margin` texels of it, for a pass
    // whose groups read the heights around their own texels.
    void sort(const std::vector<Drop>& drops, unsigned int width, unsigned int height, unsigned int groupWidth,
              unsigned int groupHeight, unsigned int margin = 0);
};
