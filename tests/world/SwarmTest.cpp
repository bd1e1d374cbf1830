#include "model/GameObject.h"
#include "world/Random.h"
#include "world/Swarm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

TEST(SwarmPlacement, LaterFishFillACubeThatGrowsWithTheCount)
{
    // The first 50 always fill the 5-unit cube; the rest a cube of the default's density, at
    // most the box the fish are held in and never smaller than the first cube.
    struct Case {
        int count;
        float centerRadius;
        float halfEdge; // of the later fish
    };
    const Case cases[] = {{400, 12.0f, 5.0f}, {3200, 12.0f, 10.0f}, {10000, 12.0f, 12.0f}, {10000, 1.0f, 2.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Random random, same;
        float first = 0.0f, later = 0.0f;
        for (int i = 0; i < c.count; ++i) {
            const glm::vec3 p = Swarm::placeFish(i, c.count, c.centerRadius, random);
            const float reach = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            (i < 50 ? first : later) = std::max(i < 50 ? first : later, reach);
            // Three draws per fish, x, y, z, mapped as the default swarm always was.
            auto coordinate = [&same] {
                return (static_cast<float>(same.next()) / static_cast<float>(Random::max) - 0.5f) * 5.0f;
            };
            const float x = coordinate(), y = coordinate(), z = coordinate();
            if (i < 50) {
                ASSERT_EQ(glm::vec3(x, y, z), p) << "fish " << i;
            }
        }
        EXPECT_LE(first, 2.5f);
        EXPECT_LE(later, c.halfEdge * 1.0001f);
        EXPECT_GT(later, c.halfEdge * 0.98f);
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

namespace {

// Steers `start` frame after frame twice, with steerAll and with steerFish fish by fish (the
// plain scan), and requires the very same velocity bits for every fish in every frame.
void expectSameAsPlainScan(const std::vector<glm::vec3>& start, const SwarmParameters& parameters, int frames,
                           std::uint32_t seed = 7)
{
    Random velocityRandom(seed);
    auto speed = [&velocityRandom] { return (static_cast<float>(velocityRandom.next()) / Random::max - 0.5f) * 2.0f; };
    Scene fast, plain;
    for (const glm::vec3 p : start) {
        const glm::vec3 v(speed(), speed(), speed());
        fast.add(p, v);
        plain.add(p, v);
    }
    GameObject sharkA(nullptr, true), sharkB(nullptr, true);
    sharkA.position = sharkB.position = glm::vec3(0.0f, -2.0f, 0.0f);
    std::vector<GameObject*> predatorsA{&sharkA};
    Random randomA, randomB;
    for (int frame = 0; frame < frames; ++frame) {
        Swarm::steerAll(predatorsA, fast.fish, parameters, dt, randomA);
        Swarm::steerPredator(sharkB, dt, randomB);
        for (GameObject* fish : plain.fish)
            Swarm::steerFish(*fish, plain.fish, &sharkB, parameters, dt);
        for (size_t i = 0; i < fast.fish.size(); ++i)
            ASSERT_EQ(0, std::memcmp(&fast.fish[i]->velocity, &plain.fish[i]->velocity, sizeof(glm::vec3)))
                << "fish " << i << " in frame " << frame;
        Swarm::move(fast.fish, dt);
        Swarm::move(plain.fish, dt);
        Swarm::move(predatorsA, dt);
        sharkB.position += sharkB.velocity * dt;
    }
}

std::vector<glm::vec3> randomCloud(int count, float extent, std::uint32_t seed)
{
    Random random(seed);
    auto coordinate = [&] { return (static_cast<float>(random.next()) / Random::max - 0.5f) * extent; };
    std::vector<glm::vec3> cloud;
    for (int i = 0; i < count; ++i) {
        const float x = coordinate(), y = coordinate(), z = coordinate();
        cloud.emplace_back(x, y, z);
    }
    return cloud;
}

// The start of a swarm of `count` as a reload places it.
std::vector<glm::vec3> placed(int count)
{
    Random random;
    std::vector<glm::vec3> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(Swarm::placeFish(i, count, SwarmParameters{}.center_radius, random));
    return positions;
}

// A cube lattice of `spacing` centred on the origin: every fish has neighbours exactly one
// spacing away along each axis, on cell faces when the spacing is the view radius.
std::vector<glm::vec3> lattice(int half, float spacing)
{
    std::vector<glm::vec3> points;
    for (int z = -half; z <= half; ++z)
        for (int y = -half; y <= half; ++y)
            for (int x = -half; x <= half; ++x)
                points.emplace_back(x * spacing, y * spacing, z * spacing);
    return points;
}

} // namespace

TEST(SwarmSteering, FastScanDecidesBitForBitAsThePlainOne)
{
    // A crowded swarm with pairs placed exactly on and just past both radii.
    std::vector<glm::vec3> crowded = randomCloud(300, 6.0f, 1);
    for (const float offset : {1.0f, above(1.0f), 3.0f, above(3.0f)})
        crowded.push_back(crowded[0] + glm::vec3(0.0f, offset, 0.0f));

    // Far outliers with partners exactly a view radius away, some where cell coordinates are
    // clamped, and a pair straddling that clamp.
    std::vector<glm::vec3> outliers = randomCloud(60, 20.0f, 2);
    for (const float x : {1.0e6f, -1.0e6f, 202750.0f, 4.0e5f, 1.0e20f, -3.0e38f}) {
        outliers.emplace_back(x, -1.0f, 2.0f);
        outliers.emplace_back(x + 3.0f, -1.0f, 2.0f);
        outliers.emplace_back(x, -1.0f, 2.0f - 3.0f);
    }

    SwarmParameters wideCollision; // the collision radius beyond the view radius
    wideCollision.collision_radius = 4.0f;
    wideCollision.view_radius = 2.0f;
    SwarmParameters blind;
    blind.view_radius = 0.0f;
    SwarmParameters negative;
    negative.view_radius = -1.0f;
    negative.collision_radius = -1.0f;
    SwarmParameters unbounded; // no grid: every fish against every other, in slices
    unbounded.view_radius = INFINITY;
    SwarmParameters offLattice; // a radius that is not a binary fraction
    offLattice.view_radius = 0.3f;
    offLattice.collision_radius = 0.1f;

    struct Case {
        const char* name;
        std::vector<glm::vec3> start;
        SwarmParameters parameters;
        int frames;
    };
    const Case cases[] = {
        {"crowded, radii exactly hit", crowded, {}, 30},
        // Large swarms share the search out between threads; each fish still sums in list order.
        {"thousands as a reload places them", placed(3000), {}, 15},
        {"thousands spread through the box", randomCloud(5000, 28.0f, 6), {}, 10},
        {"thousands, no grid", randomCloud(1000, 10.0f, 7), unbounded, 3},
        {"spread through the box", randomCloud(400, 28.0f, 3), {}, 120},
        {"lattice of the view radius, negative coordinates", lattice(3, 3.0f), {}, 20},
        {"lattice of a radius that rounds", lattice(3, 0.3f), offLattice, 20},
        {"far outliers", outliers, {}, 20},
        {"collision radius wider than the view radius", randomCloud(200, 10.0f, 4), wideCollision, 20},
        {"view radius 0, fish on one spot", {{1, 1, 1}, {1, 1, 1}, {1, 2, 1}}, blind, 3},
        {"negative radii", randomCloud(20, 4.0f, 5), negative, 3},
        {"no fish", {}, {}, 2},
        {"one fish", {{0.5f, -0.5f, 0.0f}}, {}, 5},
        {"two fish", {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -3.0f}}, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsPlainScan(c.start, c.parameters, c.frames);
    }
}
