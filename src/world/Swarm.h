#pragma once

#include <glm/glm.hpp>

#include <vector>

class GameObject;
class Random;

// The twelve tunables of the fish, in the order of their entries in the swarm file.
struct SwarmParameters {
    float collision_radius = 1.0f;
    float view_radius = 3.0f;
    float center_radius = 12.0f;
    float predator_radius = 5.0f;
    float collision_influence = 0.7f;
    float velocity_influence = 0.15f;
    float position_influence = 0.15f;
    float center_influence = 2.0f;
    float predator_influence = 0.3f;
    float acceleration = 5.0f;
    float max_speed = 5.0f;
    int swarm_size = 50;
};

// Steering of the shark and the fish. Works on GameObject fields only (position, velocity), so
// it runs without a GL context. Only velocities change here; positions move afterwards, so every
// decision of a frame sees the previous frame's positions.
class Swarm {
public:
    // The most fish a swarm file may ask for: what the steering and the drawing serve at
    // interactive speed. A file asking for more is refused and the swimming swarm kept.
    static constexpr int maxSwarmSize = 20000;

    // Where fish `index` of a new swarm of `count` fish starts; draws x, y, z from `random` in that
    // order. The first fish fill a 5-unit cube around the origin (a swarm of the default size
    // entirely); the others fill a cube that grows with the count so the density stays that of
    // the default, but no larger than the box the fish are held in.
    static glm::vec3 placeFish(int index, int count, float centerRadius, Random& random);

    // Normalising a zero vector gives the zero vector instead of NaNs.
    static glm::vec3 safeNormalize(glm::vec3 v);

    // Wander around the origin with fixed constants; draws three numbers from `random`.
    static void steerPredator(GameObject& predator, float dt, Random& random);

    // Flocking, the box and flight from `predator` (may be null) for one fish of `swarm`.
    // Velocities of fish steered earlier in the same frame are seen as already changed.
    static void steerFish(GameObject& fish, const std::vector<GameObject*>& swarm, const GameObject* predator,
                          const SwarmParameters& parameters, float dt);

    // Steers every predator, then every fish, in list order. Decides bit for bit as steerFish
    // called fish by fish; packed copies, no square roots, and a grid that narrows the scan
    // to nearby fish while keeping their list order.
    static void steerAll(const std::vector<GameObject*>& predators, const std::vector<GameObject*>& swarm,
                         const SwarmParameters& parameters, float dt, Random& random);

    // position += velocity * dt, animationTime += dt.
    static void move(const std::vector<GameObject*>& objects, float dt);
};
