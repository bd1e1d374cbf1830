#include "world/Swarm.h"

#include "model/GameObject.h"
#include "world/NeighbourGrid.h"
#include "world/Random.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>

namespace {

// Scales v down to `limit` when it is longer; a shorter vector is left bit for bit alone.
void capSpeed(glm::vec3& v, float limit)
{
    const float speed = glm::length(v);
    if (speed > limit)
        v *= limit / speed;
}

} // namespace

glm::vec3 Swarm::safeNormalize(glm::vec3 v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

void Swarm::steerPredator(GameObject& predator, float dt, Random& random)
{
    // Separate statements: the three draws must happen in x, y, z order.
    const float r1 = static_cast<float>(random.next());
    const float r2 = static_cast<float>(random.next());
    const float r3 = static_cast<float>(random.next());
    const glm::vec3 wander = glm::vec3(r1, r2, r3) / static_cast<float>(Random::max);

    const glm::vec3 p = predator.position;
    glm::vec3& v = predator.velocity;
    // Keep heading, pulled to the origin and to the plane y = 0 harder the further away it is.
    const glm::vec3 a = 0.4f * safeNormalize(v) + 0.5f * safeNormalize(-p) * glm::length(p) / 14.0f +
                        0.2f * safeNormalize(glm::vec3(0.0f, -p.y, 0.0f)) * std::fabs(p.y) +
                        0.1f * safeNormalize(wander);
    v += safeNormalize(a) * 5.0f * dt;
    capSpeed(v, 5.0f);
}

namespace {

// What the neighbour scan of one fish found.
struct Neighbourhood {
    glm::vec3 positionSum{0.0f};
    glm::vec3 velocitySum{0.0f};
    glm::vec3 closeSum{0.0f};
    int neighbours = 0;
    int close = 0;

    void add(glm::vec3 position, glm::vec3 velocity, bool isClose)
    {
        positionSum += position;
        velocitySum += velocity;
        ++neighbours;
        // Whether a neighbour is close is hard to predict; adding +0 instead leaves the sum's
        // bits alone (a sum that starts at +0 is never -0), so no branch is needed.
        closeSum += keepIf(isClose, position);
        close += isClose ? 1 : 0;
    }

    static glm::vec3 keepIf(bool keep, glm::vec3 v)
    {
        const std::uint32_t mask = keep ? ~0u : 0u;
        return glm::vec3(std::bit_cast<float>(std::bit_cast<std::uint32_t>(v.x) & mask),
                         std::bit_cast<float>(std::bit_cast<std::uint32_t>(v.y) & mask),
                         std::bit_cast<float>(std::bit_cast<std::uint32_t>(v.z) & mask));
    }
};

// The rules after the scan, shared by the plain and the fast scan; returns the new velocity.
glm::vec3 steer(glm::vec3 p, glm::vec3 v, const Neighbourhood& n, const GameObject* predator,
                const SwarmParameters& parameters, float dt)
{
    glm::vec3 s(0.0f);
    if (n.neighbours > 0) {
        const glm::vec3 c = n.positionSum / static_cast<float>(n.neighbours);
        const glm::vec3 m = n.velocitySum / static_cast<float>(n.neighbours);
        if (glm::length(c) != 0.0f)
            s += Swarm::safeNormalize(c - p) * parameters.position_influence;
        if (glm::length(m) != 0.0f)
            s += Swarm::safeNormalize(m) * parameters.velocity_influence;
    }
    if (n.close > 0) {
        const glm::vec3 k = n.closeSum / static_cast<float>(n.close);
        if (glm::length(k) != 0.0f)
            s += Swarm::safeNormalize(p - k) * parameters.collision_influence;
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Strict: a fish exactly on a face of the box is still inside it.
        if (p[axis] > parameters.center_radius)
            s[axis] -= parameters.center_influence;
        if (p[axis] < -parameters.center_radius)
            s[axis] += parameters.center_influence;
    }
    if (predator) {
        const glm::vec3 r = p - predator->position;
        if (glm::length(r) < parameters.predator_radius)
            s += Swarm::safeNormalize(r) * parameters.predator_influence;
    }

    // The weights only mix the rules: the fish always accelerates at full rate, and with
    // nothing to react to it swims along +z.
    const float length = glm::length(s);
    const glm::vec3 direction = length != 0.0f ? s / length : glm::vec3(0.0f, 0.0f, 1.0f);
    v += direction * parameters.acceleration * dt;
    capSpeed(v, parameters.max_speed);
    return v;
}

// The largest x with sqrt(x) <= radius. sqrt is correctly rounded and monotonic, so comparing
// a squared distance with this bound decides exactly as comparing the distance with the radius,
// without taking a root per pair.
float squaredBound(float radius)
{
    if (!(radius >= 0.0f))
        return -1.0f; // no distance is at most a negative (or NaN) radius
    if (std::isinf(radius))
        return INFINITY;
    float x = std::fmin(radius * radius, FLT_MAX);
    while (x > 0.0f && std::sqrt(x) > radius)
        x = std::nextafter(x, 0.0f);
    while (x < FLT_MAX && std::sqrt(std::nextafter(x, INFINITY)) <= radius)
        x = std::nextafter(x, INFINITY);
    return x;
}

// The squared length the way glm::length forms it before its root: (x*x + y*y) + z*z.
float squaredLength(glm::vec3 d)
{
    return (d.x * d.x + d.y * d.y) + d.z * d.z;
}

// Marks a neighbour found within the collision radius, in the top bit of its index.
constexpr std::uint32_t closeFlag = 0x80000000u;

// Writes the neighbours of fish i among `candidates` (ascending) to `found`, in that order,
// each with closeFlag when it is close; returns how many. Every slot is written and the count
// advanced only for a neighbour, so no pair costs a branch (most would be hard to predict).
size_t findNeighbours(std::span<const std::uint32_t> candidates, const glm::vec3* positions,
                      GameObject* const* swarm, size_t i, float viewBound, float closeBound, std::uint32_t* found)
{
    const glm::vec3 p = positions[i];
    const GameObject* self = swarm[i];
    size_t k = 0;
    for (const std::uint32_t j : candidates) {
        const float d2 = squaredLength(positions[j] - p);
        found[k] = j | (d2 <= closeBound ? closeFlag : 0u);
        // Identity, not position, excludes the fish itself.
        k += (d2 <= viewBound) & (swarm[j] != self);
    }
    return k;
}

} // namespace

void Swarm::steerFish(GameObject& fish, const std::vector<GameObject*>& swarm, const GameObject* predator,
                      const SwarmParameters& parameters, float dt)
{
    const glm::vec3 p = fish.position;
    Neighbourhood n;
    for (const GameObject* other : swarm) {
        if (other == &fish)
            continue;
        const float d = glm::length(other->position - p);
        if (d <= parameters.view_radius)
            n.add(other->position, other->velocity, d <= parameters.collision_radius);
    }
    fish.velocity = steer(p, fish.velocity, n, predator, parameters, dt);
}

void Swarm::steerAll(const std::vector<GameObject*>& predators, const std::vector<GameObject*>& swarm,
                     const SwarmParameters& parameters, float dt, Random& random)
{
    for (GameObject* predator : predators)
        steerPredator(*predator, dt, random);
    // Only the first predator frightens the fish.
    const GameObject* predator = predators.empty() ? nullptr : predators.front();

    // The same decisions as steerFish fish by fish, on packed copies: positions do not change
    // within a frame, and each new velocity is written back before the next fish looks.
    // Main thread only; the buffers are kept so a frame allocates nothing once they have grown.
    static std::vector<glm::vec3> positions, velocities;
    static NeighbourGrid grid;
    positions.clear();
    velocities.clear();
    for (const GameObject* fish : swarm) {
        positions.push_back(fish->position);
        velocities.push_back(fish->velocity);
    }
    const float viewBound = squaredBound(parameters.view_radius);
    const float closeBound = squaredBound(parameters.collision_radius);
    // The grid only narrows the scan; every candidate is still tested exactly. The larger radius
    // keeps it a superset of whatever either test could accept.
    const bool indexed = grid.build(positions, std::max(parameters.view_radius, parameters.collision_radius));
    const size_t count = swarm.size();
    static std::vector<std::uint32_t> everyone, found;
    everyone.resize(count);
    std::iota(everyone.begin(), everyone.end(), 0u);
    found.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const std::span<const std::uint32_t> candidates =
            indexed ? grid.candidates(i) : std::span<const std::uint32_t>(everyone);
        const size_t k = findNeighbours(candidates, positions.data(), swarm.data(), i, viewBound, closeBound,
                                        found.data());
        Neighbourhood n;
        for (size_t m = 0; m < k; ++m) {
            const std::uint32_t j = found[m] & ~closeFlag;
            n.add(positions[j], velocities[j], (found[m] & closeFlag) != 0);
        }
        velocities[i] = steer(positions[i], velocities[i], n, predator, parameters, dt);
        swarm[i]->velocity = velocities[i];
    }
}

void Swarm::move(const std::vector<GameObject*>& objects, float dt)
{
    for (GameObject* object : objects) {
        object->position += object->velocity * dt;
        object->animationTime += dt;
    }
}
