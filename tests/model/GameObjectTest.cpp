// Orientation and placement: pure math on the object's fields, no GL needed.
#include "ModelFixtures.h"
#include "model/AnimatedModel.h"
#include "model/GameObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

glm::vec3 transformPoint(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

} // namespace

TEST(GameObject, TurnsForwardOntoTheFacingDirection)
{
    const float s = std::sqrt(0.5f);
    const struct { glm::vec3 forward; glm::vec3 facing; bool identity; } cases[] = {
        {{1, 0, 0}, {1, 0, 0}, true},
        {{0, 0, 1}, {0, 0, 1}, true},
        {{0, 0, 1}, {1, 0, 0}, false},
        {{0, -1, 0}, {s, s, 0}, false},
        {{0, 0, 1}, {0, 0, -1}, false},  // exactly opposite: half a turn, no NaN
        {{0, -1, 0}, {0, 1, 0}, false},
        {{1, 0, 0}, {-1, 0, 0}, false},
        // Two unit vectors a hair apart whose float dot product rounds to 1.00000012: acos of it is NaN.
        {{0.6f, 0.8f, 0}, {0.599993706f, 0.80000478f, -2.67768282e-05f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "forward " << c.forward.x << "," << c.forward.y << "," << c.forward.z
                                        << " facing " << c.facing.x << "," << c.facing.y << "," << c.facing.z);
        const glm::mat4 r = GameObject::orientation(c.forward, c.facing);
        EXPECT_FALSE(std::isnan(r[0][0]));
        if (c.identity) {
            EXPECT_EQ(r, glm::mat4(1.0f));
        }
        expectNear(glm::vec3(r * glm::vec4(c.forward, 0.0f)), glm::normalize(c.facing));
        // A proper rotation: orthonormal, no mirror.
        const glm::mat3 r3(r);
        expectNear(glm::vec3(glm::transpose(r3) * r3 * glm::vec3(1, 2, 3)), {1, 2, 3}, 1e-4f);
        EXPECT_NEAR(glm::determinant(r3), 1.0f, 1e-5f);
    }
}

TEST(GameObject, ModelMatrixPlacesScalesAndFacesVelocity)
{
    TempDir dir;
    AnimatedModel model(ModelFixtures::writeTwoBoneGltf(dir), glm::vec3(0, 0, 1), AnimatedModel::Import::SkeletonOnly);
    GameObject object(&model, true);
    EXPECT_EQ(object.position, glm::vec3(0.0f));
    EXPECT_EQ(object.scale, 1.0f);
    EXPECT_EQ(object.velocity, glm::vec3(0.0f));
    EXPECT_EQ(object.animationTime, 0.0f);

    object.position = {1, 2, 3};
    object.scale = 2.0f;
    const struct { glm::vec3 velocity; glm::vec3 facing; } cases[] = {
        {{0, 0, 0}, {1, 0, 0}},           // at rest: faces +X
        {{1e-9f, 0, 0}, {1, 0, 0}},       // too slow to have a direction
        {{0, 0, 5}, {0, 0, 1}},           // along forward: unrotated
        {{0, 0, -3}, {0, 0, -1}},         // straight back
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity.x << "," << c.velocity.y << "," << c.velocity.z);
        object.velocity = c.velocity;
        const glm::mat4 m = object.modelMatrix();
        // The origin lands on position (translation not scaled); forward doubles and turns.
        expectNear(transformPoint(m, {0, 0, 0}), {1, 2, 3});
        expectNear(transformPoint(m, {0, 0, 1}), glm::vec3(1, 2, 3) + 2.0f * c.facing);
    }
}
