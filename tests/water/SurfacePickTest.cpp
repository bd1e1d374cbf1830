/*
 * Checks that a window pixel is turned into the texture coordinate where its view ray meets the
 * water surface, or into nothing when there is no such point. A table of cameras and pixels is run
 * through one projection and one surface matrix, and the expected coordinates are worked out
 * separately from world positions.
 */
#include "water/SurfacePick.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The scene's surface: the unit square at y = 0.5 scaled by 29.033335, about 14.5 units up.
const glm::mat4 surfaceModel = glm::scale(glm::mat4(1.0f), glm::vec3(29.033335f));
constexpr float surfaceY = 0.5f * 29.033335f;
const glm::vec2 viewport(1280.0f, 720.0f);
const glm::mat4 projection = glm::perspective(glm::radians(45.0f), viewport.x / viewport.y, 0.1f, 100.0f);

// Maps a world position to the surface's texture coordinate. The square is centred on the origin,
// so 0 gives 0.5 and the edges at about -14.52 and 14.52 give 0 and 1; x = 5 gives 5 / 29.03 +
// 0.5, about 0.672.
glm::vec2 uvOf(float x, float z)
{
    return {x / 29.033335f + 0.5f, z / 29.033335f + 0.5f};
}

struct Case {
    std::string what;
    glm::vec3 eye;
    glm::vec3 target;
    glm::vec3 up;
    // Counted from the top left corner, so y = 0 is the top edge of the frame.
    glm::vec2 pixel;
    std::optional<glm::vec2> expected;
};

TEST(SurfacePick, TheRayThroughAPixelMeetsTheSurfaceAtItsTextureCoordinate)
{
    // The ray through the middle pixel runs from the eye to the target, so a target placed on the
    // surface is itself the expected hit.
    const glm::vec2 centre = viewport * 0.5f;
    const glm::vec3 y(0, 1, 0);
    // Straight down from 30 units: 15.48 units to the surface, so the frame's right edge is
    // 15.48 * tan(22.5 deg) * 16/9 to the right (+x) and its top edge 15.48 * tan(22.5 deg)
    // towards -z (the camera's up).
    const float across = (30.0f - surfaceY) * 0.41421357f;
    // Cameras looking straight down take -z as up, since lookAt needs an up vector that is not
    // parallel to the view. In the case beyond the edge the ray does meet the surface's plane, but
    // at x = 40, where u would be about 1.88.
    const std::vector<Case> cases = {
        {"from above, oblique", {0, 26, -18}, {5, surfaceY, 3}, y, centre, uvOf(5, 3)},
        {"from below, looking up at it", {2, 4, -6}, {-4, surfaceY, 7}, y, centre, uvOf(-4, 7)},
        {"straight down on the middle", {0, 30, 0}, {0, 0, 0}, {0, 0, -1}, centre, glm::vec2(0.5f, 0.5f)},
        {"right edge of the frame", {0, 30, 0}, {0, 0, 0}, {0, 0, -1}, {viewport.x, centre.y},
         uvOf(across * viewport.x / viewport.y, 0)},
        {"top edge of the frame", {0, 30, 0}, {0, 0, 0}, {0, 0, -1}, {centre.x, 0}, uvOf(0, -across)},
        {"near a corner of the pool", {12, 20, 12}, {14, surfaceY, 14}, y, centre, uvOf(14, 14)},
        {"looking away, up into the sky", {0, 30, 0}, {0, 40, 1}, y, centre, std::nullopt},
        {"under water, looking at the floor", {0, 4, 0}, {1, -10, 1}, y, centre, std::nullopt},
        {"beyond the pool's edge", {40, 30, 0}, {40, 0, 0}, {0, 0, -1}, centre, std::nullopt},
        {"level with the surface, along it", {0, surfaceY, -20}, {0, surfaceY, 0}, y, centre, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::mat4 view = glm::lookAt(c.eye, c.target, c.up);
        const auto uv = SurfacePick::textureCoordinate(c.pixel, viewport, projection, view, surfaceModel);
        // Stops the test on a mismatch, so that uv is not dereferenced while empty below.
        ASSERT_EQ(uv.has_value(), c.expected.has_value());
        if (c.expected) {
            // The tolerance of 2e-4 is about 0.006 world units on this surface.
            EXPECT_NEAR(uv->x, c.expected->x, 2e-4f);
            EXPECT_NEAR(uv->y, c.expected->y, 2e-4f);
        }
    }
}

TEST(SurfacePick, AWindowWithoutPixelsPicksNothing)
{
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 30, 0), glm::vec3(0), glm::vec3(0, 0, -1));
    // Both an empty window and one with only its height at 0 must give no result.
    EXPECT_FALSE(SurfacePick::textureCoordinate({0, 0}, {0, 0}, projection, view, surfaceModel));
    EXPECT_FALSE(SurfacePick::textureCoordinate({0, 0}, {640, 0}, projection, view, surfaceModel));
}

} // namespace
