/*
 * Builds a fin as two grids of triangles, one on each side of a shared centre plane. Each grid
 * point is placed on that plane from its span and chord fractions, then pushed sideways by half
 * the local thickness. The thickness falls to zero at both edges and the tip, so the two sheets
 * meet there.
 */
#include "Fin.h"

#include <cmath>

namespace {

// Thickness across the chord: rounded at the leading edge, thinning to a sharp trailing edge,
// 1 at its maximum (a third of the chord).
float chordProfile(float c)
{
    // The value of sqrt(c) * (1 - c) at c = 1/3, about 0.385.
    const float peak = std::sqrt(1.0f / 3.0f) * (2.0f / 3.0f);
    return std::sqrt(std::max(c, 0.0f)) * (1.0f - c) / peak;
}

} // namespace

// Keep t within [0, 1]: outside it, a fractional power of a negative number gives NaN.
glm::vec3 Fin::centrePoint(const FinShape& shape, float t, float c)
{
    const float chord = shape.tipChord + (shape.rootChord - shape.tipChord) * std::pow(1.0f - t, shape.chordPower);
    const float back = shape.sweep * std::pow(t, shape.sweepPower) + c * chord;
    return shape.root + shape.spanDirection * (shape.span * t) + shape.chordDirection * back;
}

// Both step counts must be at least 1, as they are divisors.
MeshData Fin::build(const FinShape& shape, int spanSteps, int chordSteps)
{
    // The span and chord directions need not be perpendicular, but must not be parallel.
    const glm::vec3 side = glm::normalize(glm::cross(shape.spanDirection, shape.chordDirection));
    MeshData mesh;
    const int columns = chordSteps + 1;
    for (const float facing : {1.0f, -1.0f}) {
        // Where this sheet's vertices begin: with 2 by 2 steps the first sheet adds nine, so the
        // second starts at 9.
        const auto base = static_cast<std::uint32_t>(mesh.vertexCount());
        for (int i = 0; i <= spanSteps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(spanSteps);
            const float tipTaper = std::sqrt(std::max(0.0f, 1.0f - t * t));
            for (int k = 0; k < columns; ++k) {
                const float c = static_cast<float>(k) / static_cast<float>(chordSteps);
                const float halfThickness = 0.5f * shape.thickness * tipTaper * chordProfile(c);
                const glm::vec3 p = centrePoint(shape, t, c) + side * (facing * halfThickness);
                const glm::vec2 origin = facing > 0.0f ? shape.uvOrigin : shape.uvOriginBack;
                mesh.addVertex(p, origin + glm::vec2(c, t) * shape.uvSize);
            }
        }
        for (int i = 0; i < spanSteps; ++i) {
            for (int k = 0; k < chordSteps; ++k) {
                const std::uint32_t a = base + static_cast<std::uint32_t>(i * columns + k);
                const std::uint32_t b = a + 1;
                const std::uint32_t c = a + static_cast<std::uint32_t>(columns);
                const std::uint32_t d = c + 1;
                // Both sheets list corners in the same order; the direction passed last is what
                // tells their outward sides apart.
                mesh.addTriangle(a, b, d, side * facing);
                mesh.addTriangle(a, d, c, side * facing);
            }
        }
    }
    return mesh;
}
