#include "world/Swarm.h"

#include "model/GameObject.h"
#include "world/Random.h"

#include <cfloat>
#include <cmath>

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
        if (isClose) {
            closeSum += position;
            ++close;
        }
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
    // Main thread only; the buffers are kept so a frame allocates nothing.
    static std::vector<glm::vec3> positions, velocities;
    positions.clear();
    velocities.clear();
    for (const GameObject* fish : swarm) {
        positions.push_back(fish->position);
        velocities.push_back(fish->velocity);
    }
    const float viewBound = squaredBound(parameters.view_radius);
    const float closeBound = squaredBound(parameters.collision_radius);
    const size_t count = swarm.size();
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3 p = positions[i];
        Neighbourhood n;
        for (size_t j = 0; j < count; ++j) {
            // Identity, not position, excludes the fish itself.
            if (swarm[j] == swarm[i])
                continue;
            const float d2 = squaredLength(positions[j] - p);
            if (d2 <= viewBound)
                n.add(positions[j], velocities[j], d2 <= closeBound);
        }
        velocities[i] = steer(p, velocities[i], n, predator, parameters, dt);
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
