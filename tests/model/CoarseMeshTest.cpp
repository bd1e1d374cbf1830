/*
 * Builds a sphere whose triangles share no vertices, clusters it with growing cell sizes and
 * checks each result. The triangle count must hold at the finest cell and then fall with each
 * coarser one; it is carried from one pass to the next, so the cell sizes must stay in rising
 * order. Indices, positions and normals are checked at each size.
 */
#include "model/CoarseMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A flat-shaded sphere of radius 1: every triangle has its own three vertices, as the fish has.
struct Sphere {
    std::vector<Vertex> vertices;
    std::vector<unsigned int> indices;

    Sphere(int around, int rings)
    {
        // Steps a go round the y axis, steps r from the top pole down to the bottom one. With r =
        // 0 every a gives (0, 1, 0).
        auto point = [&](int a, int r) {
            const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(a) / static_cast<float>(around);
            const float phi = std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
            return glm::vec3(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
        };
        for (int r = 0; r < rings; ++r) {
            for (int a = 0; a < around; ++a) {
                const glm::vec3 corners[4] = {point(a, r), point(a + 1, r), point(a + 1, r + 1), point(a, r + 1)};
                // Both halves share the diagonal from corner 0 to corner 2. In the top row corners
                // 0 and 1 coincide, so only the second half has an area; in the bottom row only
                // the first has.
                static constexpr int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (const auto& triangle : halves) {
                    const glm::vec3 p[3] = {corners[triangle[0]], corners[triangle[1]], corners[triangle[2]]};
                    // This winding makes the normal point outwards. Its length is twice the area,
                    // and near 0 it could not be normalised.
                    const glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
                    if (glm::length(n) < 1e-6f)
                        continue; // the poles' sliver triangles
                    for (const glm::vec3& corner : p) {
                        Vertex v{};
                        v.position = corner;
                        v.normal = glm::normalize(n);
                        indices.push_back(static_cast<unsigned int>(vertices.size()));
                        vertices.push_back(v);
                    }
                }
            }
        }
    }
};

} // namespace

TEST(CoarseMesh, MergesCornersIntoFewerSoundTriangles)
{
    const Sphere sphere(24, 12);
    // 24 * 12 quads give 576 halves; less the 48 slivers at the poles, 528 triangles with 1584
    // vertices remain. They have only 266 distinct corners, well below the quarter (396) allowed
    // for the finest cell.
    std::size_t previous = sphere.indices.size() / 3;
    // Finer than any edge, the flat-shaded copies of a corner merge and every triangle stays;
    // coarser cells keep fewer and fewer.
    for (const float cell : {0.01f, 0.2f, 0.5f, 1.0f}) {
        SCOPED_TRACE(cell);
        const CoarseMesh coarse = CoarseMesh::cluster(sphere.vertices, sphere.indices, cell);
        const std::size_t triangles = coarse.indices.size() / 3;
        if (cell == 0.01f) {
            EXPECT_EQ(previous, triangles);
            EXPECT_LT(coarse.vertices.size(), sphere.vertices.size() / 4);
        } else {
            EXPECT_LT(triangles, previous);
            EXPECT_GT(triangles, 0u);
        }
        previous = triangles;
        for (std::size_t t = 0; t < coarse.indices.size(); t += 3) {
            const unsigned int a = coarse.indices[t], b = coarse.indices[t + 1], c = coarse.indices[t + 2];
            ASSERT_LT(std::max({a, b, c}), coarse.vertices.size());
            EXPECT_TRUE(a != b && b != c && a != c) << "degenerate triangle " << t / 3;
        }
        for (const Vertex& v : coarse.vertices) {
            // Means of points on the sphere stay inside it, and not far from its surface.
            EXPECT_LE(glm::length(v.position), 1.0f + 1e-5f);
            EXPECT_GT(glm::length(v.position), 0.5f);
            EXPECT_NEAR(1.0f, glm::length(v.normal), 1e-5f);
        }
    }
}
