/*
 * Builds and reworks an indexed triangle mesh whose three vertex arrays grow together, so one
 * index serves position, normal and texture coordinate. Vertices are added first and triangles
 * then refer to the returned indices. Winding is settled as a triangle is added, and both normal
 * passes take their directions from it. Smooth normals leave the indices alone, while flat shading
 * replaces the whole mesh, so indices held from before no longer apply.
 */
#include "MeshData.h"

#include <array>
#include <map>

std::uint32_t MeshData::addVertex(const glm::vec3& position, const glm::vec2& uv)
{
    // The zero normal is a placeholder for the normal passes to replace.
    return addVertex(position, glm::vec3(0.0f), uv);
}

std::uint32_t MeshData::addVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv)
{
    positions.push_back(position);
    normals.push_back(normal);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(positions.size() - 1);
}

void MeshData::addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outwardHint)
{
    const glm::vec3 faceNormal = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The cross product is twice the area, so this drops triangles smaller than about 5e-8 square
    // units, thin slivers included.
    if (glm::dot(faceNormal, faceNormal) < 1e-14f)
        return;
    // Swapping two corners turns the face round without moving a vertex. A hint at right angles to
    // the normal keeps the given order.
    if (glm::dot(faceNormal, outwardHint) < 0.0f)
        std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

void MeshData::computeSmoothNormals()
{
    // std::map keyed on the exact coordinates keeps the welding deterministic.
    using Key = std::array<float, 3>;
    std::map<Key, glm::vec3> sums;
    auto keyOf = [&](std::uint32_t i) { return Key{positions[i].x, positions[i].y, positions[i].z}; };
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // The cross product's length is twice the area: larger faces weigh more.
        const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        for (std::uint32_t i : {a, b, c})
            sums[keyOf(i)] += n;
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const glm::vec3 sum = sums[keyOf(static_cast<std::uint32_t>(i))];
        const float length = glm::length(sum);
        // A vertex used by no triangle, or one whose faces cancel out, has no direction; it gets
        // +y rather than a division by zero.
        normals[i] = length > 0.0f ? sum / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

void MeshData::makeFlatShaded()
{
    // Built aside because the old arrays are still being read. Ten triangles end up with thirty
    // vertices, and vertices that no triangle uses are dropped.
    MeshData flat;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        const glm::vec3 n = glm::normalize(glm::cross(positions[b] - positions[a], positions[c] - positions[a]));
        for (std::uint32_t i : {a, b, c})
            flat.indices.push_back(flat.addVertex(positions[i], n, uvs[i]));
    }
    *this = std::move(flat);
}

void MeshData::append(const MeshData& other)
{
    // Must be taken before the inserts: with 4 vertices already here, the other mesh's index 0
    // becomes 4.
    const auto base = static_cast<std::uint32_t>(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (std::uint32_t i : other.indices)
        indices.push_back(base + i);
}

glm::vec3 MeshData::boundsMin() const
{
    // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it;
    // an empty mesh gives zero.
    glm::vec3 result = positions.empty() ? glm::vec3(0.0f) : positions[0];
    for (const glm::vec3& p : positions)
        result = glm::min(result, p);
    return result;
}

glm::vec3 MeshData::boundsMax() const
{
    glm::vec3 result = positions.empty() ? glm::vec3(0.0f) : positions[0];
    for (const glm::vec3& p : positions)
        result = glm::max(result, p);
    return result;
}
