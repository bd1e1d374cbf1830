#include "model/GameObject.h"
#include "world/Random.h"
#include "world/Swarm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr float dt = 0.1f;

// Plain objects: steering never touches the model.
struct Scene {
    std::vector<std::unique_ptr<GameObject>> owned;
    std::vector<GameObject*> fish;

    GameObject* add(glm::vec3 position, glm::vec3 velocity = glm::vec3(0.0f))
    {
        owned.push_back(std::make_unique<GameObject>(nullptr, false));
        owned.back()->position = position;
        owned.back()->velocity = velocity;
        fish.push_back(owned.back().get());
        return owned.back().get();
    }
};

GameObject farPredator()
{
    GameObject shark(nullptr, true);
    shark.position = glm::vec3(0.0f, -1000.0f, 0.0f);
    return shark;
}

float above(float x)
{
    return std::nextafter(x, INFINITY);
}

// The velocity a fish at rest gains in one frame when its steering points along `direction`.
glm::vec3 firstStep(glm::vec3 direction)
{
    return direction * SwarmParameters{}.acceleration * dt;
}

void expectVec(glm::vec3 expected, glm::vec3 actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-6f);
    EXPECT_NEAR(expected.y, actual.y, 1e-6f);
    EXPECT_NEAR(expected.z, actual.z, 1e-6f);
}

} // namespace

TEST(SwarmSteering, IsolatedFishSwimsAlongZUntilTheBoxTurnsIt)
{
    Scene scene;
    GameObject* fish = scene.add(glm::vec3(1.0f, 2.0f, 3.0f));
    const GameObject shark = farPredator();
    const SwarmParameters parameters;

    Swarm::steerFish(*fish, scene.fish, &shark, parameters, dt);
    expectVec(glm::vec3(0.0f, 0.0f, parameters.acceleration * dt), fish->velocity);

    bool turned = false;
    for (int frame = 0; frame < 200 && !turned; ++frame) {
        const float vz = fish->velocity.z;
        Swarm::move(scene.fish, dt);
        Swarm::steerFish(*fish, scene.fish, &shark, parameters, dt);
        EXPECT_LE(glm::length(fish->velocity), parameters.max_speed * (1.0f + 1e-6f));
        EXPECT_EQ(0.0f, fish->velocity.x);
        EXPECT_EQ(0.0f, fish->velocity.y);
        turned = fish->velocity.z < vz;
        if (turned) {
            EXPECT_GT(fish->position.z, parameters.center_radius) << "slowed before crossing the face";
        }
    }
    EXPECT_TRUE(turned);
}

TEST(SwarmSteering, NeighbourRadiiAreInclusive)
{
    const SwarmParameters parameters; // view 3, collision 1, cohesion 0.15, separation 0.7
    const glm::vec3 p(5.0f, 5.0f, 5.0f);
    struct Case {
        const char* name;
        float offset;       // the other fish sits at p + (offset, 0, 0)
        bool past;          // ... or at the next float beyond that
        glm::vec3 steering; // direction of the fish's first step
    };
    const Case cases[] = {
        {"at the view radius: cohesion pulls toward it", 3.0f, false, {1, 0, 0}},
        {"just past the view radius: alone, along +z", 3.0f, true, {0, 0, 1}},
        {"at the collision radius: separation wins", 1.0f, false, {-1, 0, 0}},
        {"just past the collision radius: cohesion only", 1.0f, true, {1, 0, 0}},
    };
    const GameObject shark = farPredator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        GameObject* fish = scene.add(p);
        const float x = p.x + c.offset;
        scene.add(glm::vec3(c.past ? above(x) : x, p.y, p.z));
        Swarm::steerFish(*fish, scene.fish, &shark, parameters, dt);
        expectVec(firstStep(c.steering), fish->velocity);
    }
}

TEST(SwarmSteering, BoxPushesOnlyStrictlyOutsideItsFaces)
{
    const float r = SwarmParameters{}.center_radius;
    struct Case {
        glm::vec3 position;
        glm::vec3 steering;
    };
    const Case cases[] = {
        {{r, 0, 0}, {0, 0, 1}},         {{above(r), 0, 0}, {-1, 0, 0}}, {{-r, 0, 0}, {0, 0, 1}},
        {{-above(r), 0, 0}, {1, 0, 0}}, {{0, above(r), 0}, {0, -1, 0}}, {{0, 0, above(r)}, {0, 0, -1}},
        {{0, 0, -above(r)}, {0, 0, 1}}, {{above(r), -above(r), 0}, glm::normalize(glm::vec3(-1, 1, 0))},
    };
    const GameObject shark = farPredator();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << " " << c.position.y << " " << c.position.z);
        Scene scene;
        GameObject* fish = scene.add(c.position);
        Swarm::steerFish(*fish, scene.fish, &shark, SwarmParameters{}, dt);
        expectVec(firstStep(c.steering), fish->velocity);
    }
}

TEST(SwarmSteering, PredatorRadiusIsExclusive)
{
    const glm::vec3 p(1.0f, 1.0f, 1.0f);
    struct Case {
        float distance;
        glm::vec3 steering;
    };
    const Case cases[] = {{5.0f, {0, 0, 1}}, {std::nextafter(5.0f, 0.0f), {-1, 0, 0}}, {0.5f, {-1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Scene scene;
        GameObject* fish = scene.add(p);
        GameObject shark(nullptr, true);
        shark.position = p + glm::vec3(c.distance, 0.0f, 0.0f);
        Swarm::steerFish(*fish, scene.fish, &shark, SwarmParameters{}, dt);
        expectVec(firstStep(c.steering), fish->velocity);
    }
}

TEST(SwarmSteering, LaterFishSeeVelocitiesGivenEarlierInTheFrame)
{
    // Two fish in view of each other, at rest: the first one steered gets a velocity, which
    // the second then aligns with. Swapping the list order changes the outcome.
    auto steerInOrder = [](bool aFirst) {
        Scene scene;
        GameObject* a = scene.add(glm::vec3(1.0f, 1.0f, 1.0f));
        GameObject* b = scene.add(glm::vec3(3.0f, 1.0f, 1.0f));
        std::vector<GameObject*> order = aFirst ? std::vector{a, b} : std::vector{b, a};
        Random random;
        Swarm::steerAll({}, order, SwarmParameters{}, dt, random);
        return std::pair{a->velocity, b->velocity};
    };
    const auto [a1, b1] = steerInOrder(true);
    const auto [a2, b2] = steerInOrder(false);
    // Steered first, a fish sees only its neighbour's position: straight toward it.
    expectVec(firstStep({1, 0, 0}), a1);
    expectVec(firstStep({-1, 0, 0}), b2);
    // Steered second, it also aligns with the velocity just given: cohesion and alignment cancel.
    expectVec(firstStep({0, 0, 1}), b1);
    expectVec(firstStep({0, 0, 1}), a2);
}

TEST(SwarmSteering, ZeroLengthVectorsNormaliseToZero)
{
    EXPECT_EQ(glm::vec3(0.0f), Swarm::safeNormalize(glm::vec3(0.0f)));

    // Neighbours centred exactly on the origin: cohesion is skipped although the fish is not there.
    {
        Scene scene;
        GameObject* fish = scene.add(glm::vec3(0.0f, 2.0f, 0.0f));
        scene.add(glm::vec3(-1.0f, 0.0f, 0.0f));
        scene.add(glm::vec3(1.0f, 0.0f, 0.0f));
        const GameObject shark = farPredator();
        Swarm::steerFish(*fish, scene.fish, &shark, SwarmParameters{}, dt);
        expectVec(firstStep({0, 0, 1}), fish->velocity);
    }
    // Two fish on the same spot, with the shark on it too: every rule degenerates, none gives NaN.
    {
        Scene scene;
        GameObject* fish = scene.add(glm::vec3(2.0f, 2.0f, 2.0f));
        scene.add(glm::vec3(2.0f, 2.0f, 2.0f));
        GameObject shark(nullptr, true);
        shark.position = glm::vec3(2.0f, 2.0f, 2.0f);
        Swarm::steerFish(*fish, scene.fish, &shark, SwarmParameters{}, dt);
        expectVec(firstStep({0, 0, 1}), fish->velocity);
    }
    // A shark at rest on the origin: every term of its steering is a zero vector but the wander.
    {
        GameObject shark(nullptr, true);
        Random random;
        Swarm::steerPredator(shark, dt, random);
        EXPECT_TRUE(std::isfinite(shark.velocity.x) && std::isfinite(shark.velocity.y) &&
                    std::isfinite(shark.velocity.z));
        EXPECT_NEAR(5.0f * dt, glm::length(shark.velocity), 1e-5f);
    }
}

TEST(SwarmSteering, PredatorKeepsItsOwnSpeedLimit)
{
    SwarmParameters fast;
    fast.max_speed = 100.0f;
    fast.acceleration = 100.0f;
    const glm::vec3 starts[] = {{1, 0, 1}, {40, 0, 0}, {0, 0, 0}};
    for (const glm::vec3 start : starts) {
        Scene scene;
        GameObject shark(nullptr, true);
        shark.position = glm::vec3(0.0f, -8.0f, 0.0f);
        shark.velocity = start;
        std::vector<GameObject*> predators{&shark};
        Random random;
        float fastest = 0.0f;
        for (int frame = 0; frame < 600; ++frame) {
            Swarm::steerAll(predators, scene.fish, fast, 0.05f, random);
            Swarm::move(predators, 0.05f);
            fastest = std::max(fastest, glm::length(shark.velocity));
        }
        EXPECT_LE(fastest, 5.0f * (1.0f + 1e-6f));
        EXPECT_GT(fastest, 4.0f);
        // The pull toward the origin keeps it around the scene.
        EXPECT_LT(glm::length(shark.position), 30.0f);
    }
}

TEST(SwarmRandom, FixedSequenceWithinRange)
{
    Random a, b;
    int lowest = Random::max, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int value = a.next();
        ASSERT_EQ(value, b.next());
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(0, lowest);
    EXPECT_EQ(Random::max, highest);
}

TEST(SwarmSteering, FastScanDecidesBitForBitAsThePlainOne)
{
    // A crowded swarm with pairs placed exactly on and just past both radii, frame after frame.
    Random random;
    auto coordinate = [&random] { return (static_cast<float>(random.next()) / Random::max - 0.5f) * 6.0f; };
    Scene fast, plain;
    for (int i = 0; i < 300; ++i) {
        const glm::vec3 p(coordinate(), coordinate(), coordinate());
        fast.add(p);
        plain.add(p);
    }
    for (const float offset : {1.0f, above(1.0f), 3.0f, above(3.0f)}) {
        const glm::vec3 p = fast.fish[0]->position + glm::vec3(0.0f, offset, 0.0f);
        fast.add(p);
        plain.add(p);
    }
    GameObject sharkA(nullptr, true), sharkB(nullptr, true);
    sharkA.position = sharkB.position = glm::vec3(0.0f, -2.0f, 0.0f);
    std::vector<GameObject*> predatorsA{&sharkA}, predatorsB{&sharkB};
    Random randomA, randomB;
    const SwarmParameters parameters;
    for (int frame = 0; frame < 30; ++frame) {
        Swarm::steerAll(predatorsA, fast.fish, parameters, dt, randomA);
        Swarm::steerPredator(sharkB, dt, randomB);
        for (GameObject* fish : plain.fish)
            Swarm::steerFish(*fish, plain.fish, &sharkB, parameters, dt);
        for (size_t i = 0; i < fast.fish.size(); ++i)
            ASSERT_EQ(0, std::memcmp(&fast.fish[i]->velocity, &plain.fish[i]->velocity, sizeof(glm::vec3)))
                << "fish " << i << " in frame " << frame;
        Swarm::move(fast.fish, dt);
        Swarm::move(plain.fish, dt);
    }
}
