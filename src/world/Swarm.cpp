#include "world/Swarm.h"

#include "model/GameObject.h"
#include "world/Random.h"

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

void Swarm::steerFish(GameObject& fish, const std::vector<GameObject*>& swarm, const GameObject* predator,
                      const SwarmParameters& parameters, float dt)
{
    const glm::vec3 p = fish.position;
    const float view = parameters.view_radius;
    glm::vec3 positionSum(0.0f), velocitySum(0.0f), closeSum(0.0f);
    int neighbours = 0, close = 0;
    for (const GameObject* other : swarm) {
        if (other == &fish)
            continue;
        const glm::vec3 q = other->position;
        // The distance is never shorter than one axis' offset, so this skips only fish the
        // full test below would reject too, and far fish cost three compares.
        if (std::fabs(q.x - p.x) > view || std::fabs(q.y - p.y) > view || std::fabs(q.z - p.z) > view)
            continue;
        const float d = glm::length(q - p);
        if (d <= view) {
            positionSum += q;
            velocitySum += other->velocity;
            ++neighbours;
            if (d <= parameters.collision_radius) {
                closeSum += q;
                ++close;
            }
        }
    }

    glm::vec3 s(0.0f);
    if (neighbours > 0) {
        const glm::vec3 c = positionSum / static_cast<float>(neighbours);
        const glm::vec3 m = velocitySum / static_cast<float>(neighbours);
        if (glm::length(c) != 0.0f)
            s += safeNormalize(c - p) * parameters.position_influence;
        if (glm::length(m) != 0.0f)
            s += safeNormalize(m) * parameters.velocity_influence;
    }
    if (close > 0) {
        const glm::vec3 k = closeSum / static_cast<float>(close);
        if (glm::length(k) != 0.0f)
            s += safeNormalize(p - k) * parameters.collision_influence;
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
            s += safeNormalize(r) * parameters.predator_influence;
    }

    // The weights only mix the rules: the fish always accelerates at full rate, and with
    // nothing to react to it swims along +z.
    const float length = glm::length(s);
    const glm::vec3 n = length != 0.0f ? s / length : glm::vec3(0.0f, 0.0f, 1.0f);
    fish.velocity += n * parameters.acceleration * dt;
    capSpeed(fish.velocity, parameters.max_speed);
}

void Swarm::steerAll(const std::vector<GameObject*>& predators, const std::vector<GameObject*>& swarm,
                     const SwarmParameters& parameters, float dt, Random& random)
{
    for (GameObject* predator : predators)
        steerPredator(*predator, dt, random);
    // Only the first predator frightens the fish.
    const GameObject* predator = predators.empty() ? nullptr : predators.front();
    for (GameObject* fish : swarm)
        steerFish(*fish, swarm, predator, parameters, dt);
}

void Swarm::move(const std::vector<GameObject*>& objects, float dt)
{
    for (GameObject* object : objects) {
        object->position += object->velocity * dt;
        object->animationTime += dt;
    }
}
