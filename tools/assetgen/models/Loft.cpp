/*
 * Builds a tube of triangles: one ring of vertices per section, two triangles for each quad
 * between neighbouring rings, and a fan over the last ring when it has size. Vertices are stored
 * ring after ring, so a vertex sits at ring * (segments + 1) + k, and the triangle loops depend on
 * that order. Normals stay zero until one of MeshData's normal passes runs.
 */
#include "Loft.h"

#include <cmath>
#include <numbers>

glm::vec3 Loft::ringPoint(const LoftSection& section, float phi)
{
    const float up = std::cos(phi);
    const float height = section.halfHeight * (up < 0.0f ? section.bellyScale : 1.0f);
    return glm::vec3(std::sin(phi) * section.halfWidth, section.centreY + up * height, section.z);
}

MeshData Loft::build(const std::vector<LoftSection>& sections, int segments, float uStart, float uEnd)
{
    MeshData mesh;
    const float zFirst = sections.front().z;
    const float zLast = sections.back().z;
    const int columns = segments + 1; // the seam is doubled so v can run from 0 to 1
    for (const LoftSection& section : sections) {
        // The first and last z must differ, as u divides by their distance. The body may run
        // either way: from z = 2 to z = -2, a section at z = 1 lies at (-1) / (-4) = 0.25 of the
        // range.
        const float u = uStart + (uEnd - uStart) * (section.z - zFirst) / (zLast - zFirst);
        for (int k = 0; k < columns; ++k) {
            const float v = static_cast<float>(k) / static_cast<float>(segments);
            mesh.addVertex(ringPoint(section, 2.0f * std::numbers::pi_v<float> * v), glm::vec2(u, v));
        }
    }
    // The hint points from the axis to the triangle's centre with no z part. addTriangle needs
    // only its side, so winding comes out right whichever way the sections run along z.
    const auto outward = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, float axisY) {
        const glm::vec3 centroid = (mesh.positions[a] + mesh.positions[b] + mesh.positions[c]) / 3.0f;
        return centroid - glm::vec3(0.0f, axisY, centroid.z);
    };
    for (std::size_t r = 0; r + 1 < sections.size(); ++r) {
        const float axisY = 0.5f * (sections[r].centreY + sections[r + 1].centreY);
        for (int k = 0; k < segments; ++k) {
            const auto a = static_cast<std::uint32_t>(r * static_cast<std::size_t>(columns) + static_cast<std::size_t>(k));
            const std::uint32_t b = a + 1;
            const std::uint32_t c = a + static_cast<std::uint32_t>(columns);
            const std::uint32_t d = c + 1;
            // Where a ring has shrunk to a point, one triangle of each pair has two equal corners
            // and addTriangle drops it; the other closes the tip.
            mesh.addTriangle(a, b, d, outward(a, b, d, axisY));
            mesh.addTriangle(a, d, c, outward(a, d, c, axisY));
        }
    }
    const LoftSection& last = sections.back();
    if (last.halfWidth > 0.0f && last.halfHeight > 0.0f) {
        const glm::vec3 cap(0.0f, 0.0f, zLast < zFirst ? -1.0f : 1.0f);
        const std::uint32_t centre = mesh.addVertex(glm::vec3(0.0f, last.centreY, last.z), glm::vec2(uEnd, 0.5f));
        const auto ring = static_cast<std::uint32_t>((sections.size() - 1) * static_cast<std::size_t>(columns));
        for (int k = 0; k < segments; ++k)
            mesh.addTriangle(centre, ring + static_cast<std::uint32_t>(k), ring + static_cast<std::uint32_t>(k) + 1, cap);
    }
    return mesh;
}
