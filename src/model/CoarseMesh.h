#pragma once

#include "model/Mesh.h"

#include <vector>

// A coarser copy of a triangle mesh for copies too small on screen to show its detail: the
// vertices are merged per cell of a grid over the model's own space (a vertex per occupied
// cell, at the mean position, with the mean normal and the first vertex's other attributes),
// and triangles that lose a corner to a merge are dropped. No GL.
struct CoarseMesh {
    std::vector<Vertex> vertices;
    std::vector<unsigned int> indices;

    static CoarseMesh cluster(const std::vector<Vertex>& vertices, const std::vector<unsigned int>& indices,
                              float cellSize);
};
