/*
 * Vertices that fall in the same cubic grid cell become one, and the triangles are rewritten onto
 * the results. A first pass sums positions and normals per cell and notes in `merged` where each
 * vertex went; a second turns the sums into means; a third maps the indices through `merged`.
 * `members` and `firstMember` are indexed like coarse.vertices.
 */
#include "model/CoarseMesh.h"

#include <array>
#include <cmath>
#include <map>

CoarseMesh CoarseMesh::cluster(const std::vector<Vertex>& vertices, const std::vector<unsigned int>& indices,
                               float cellSize)
{
    CoarseMesh coarse;
    // An ordered map keeps the result the same on every run and platform.
    std::map<std::array<long, 3>, unsigned int> cells;
    std::vector<unsigned int> merged(vertices.size());
    std::vector<unsigned int> members;
    std::vector<std::size_t> firstMember;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const glm::vec3 p = vertices[v].position;
        // Rounding down keeps cells equal in size across zero: with cellSize 0.5, x = -0.2 gives
        // cell -1 and x = 0.2 gives cell 0, where truncation would merge both. cellSize must be
        // above zero.
        const std::array<long, 3> cell = {std::lround(std::floor(p.x / cellSize)),
                                          std::lround(std::floor(p.y / cellSize)),
                                          std::lround(std::floor(p.z / cellSize))};
        auto [it, added] = cells.try_emplace(cell, static_cast<unsigned int>(coarse.vertices.size()));
        if (added) {
            coarse.vertices.push_back(vertices[v]);
            // The sums start from zero because the first member is added below like the others.
            coarse.vertices.back().position = glm::vec3(0.0f);
            coarse.vertices.back().normal = glm::vec3(0.0f);
            members.push_back(0);
            firstMember.push_back(v);
        }
        Vertex& target = coarse.vertices[it->second];
        target.position += p;
        target.normal += vertices[v].normal;
        ++members[it->second];
        merged[v] = it->second;
    }
    for (std::size_t c = 0; c < coarse.vertices.size(); ++c) {
        Vertex& vertex = coarse.vertices[c];
        vertex.position /= static_cast<float>(members[c]);
        const float length = glm::length(vertex.normal);
        // Opposite faces of a thin part cancel: keep the first member's normal then.
        vertex.normal = length > 1e-6f ? vertex.normal / length : vertices[firstMember[c]].normal;
    }
    // Written as t + 2 < size because size() - 2 would wrap round for an empty list.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const unsigned int a = merged[indices[t]], b = merged[indices[t + 1]], c = merged[indices[t + 2]];
        if (a != b && b != c && a != c)
            coarse.indices.insert(coarse.indices.end(), {a, b, c});
    }
    return coarse;
}
