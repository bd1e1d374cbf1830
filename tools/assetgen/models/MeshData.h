#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

// A triangle list under construction: positions, normals and texture coordinates share one index.
// Texture coordinates follow the glTF convention (v = 0 is the first row of the image); the OBJ
// writer converts them.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t addVertex(const glm::vec3& position, const glm::vec2& uv);
    std::uint32_t addVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv);

    // Adds the triangle wound so that its face normal points along outwardHint. A triangle whose
    // corners coincide adds nothing: collapsed rings (a snout tip, a fin tip) would only leave
    // degenerate faces behind.
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outwardHint);

    // Smooth normals, area weighted. Vertices at the same position share one normal, so seams that
    // exist only for texture coordinates and the closed edges of thin fins do not show.
    void computeSmoothNormals();

    // Gives every triangle its own three vertices with the face normal: the faceted look.
    void makeFlatShaded();

    // Appends another mesh; its indices are shifted past the vertices already here.
    void append(const MeshData& other);

    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;
    std::size_t vertexCount() const { return positions.size(); }
    std::size_t triangleCount() const { return indices.size() / 3; }
};
