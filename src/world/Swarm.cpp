#include "world/Swarm.h"

#include "model/GameObject.h"
#include "world/NeighbourGrid.h"
#include "world/Random.h"
#include "world/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Scales v down to `limit` when it is longer; a shorter vector is left bit for bit alone.
void capSpeed(glm::vec3& v, float limit)
{
    const float speed = glm::length(v);
    if (speed > limit)
        v *= limit / speed;
}

} // namespace

namespace {

// The swarm that fits the 5-unit cube at a density the steering handles well.
constexpr int packedSwarmSize = 50;
constexpr float packedHalfEdge = 2.5f;

// A coordinate uniform in [-halfEdge, halfEdge].
float placementCoordinate(Random& random, float halfEdge)
{
    return (static_cast<float>(random.next()) / static_cast<float>(Random::max) - 0.5f) * (2.0f * halfEdge);
}

} // namespace

glm::vec3 Swarm::placeFish(int index, int count, float centerRadius, Random& random)
{
    float halfEdge = packedHalfEdge;
    if (index >= packedSwarmSize) {
        // Packed as the default, ten thousand fish would each see thousands of neighbours.
        const float grown = packedHalfEdge * std::cbrt(static_cast<float>(count) / packedSwarmSize);
        halfEdge = std::fmin(grown, std::fmax(packedHalfEdge, centerRadius));
    }
    // Separate statements: the draws must happen in x, y, z order.
    const float x = placementCoordinate(random, halfEdge);
    const float y = placementCoordinate(random, halfEdge);
    const float z = placementCoordinate(random, halfEdge);
    return glm::vec3(x, y, z);
}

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

// What the neighbour scan of one fish found that depends on positions alone; the velocity sum
// waits for the serial pass, since earlier fish change their velocities first.
struct PositionSums {
    glm::vec3 positionSum{0.0f};
    glm::vec3 closeSum{0.0f};
    int neighbours = 0;
    int close = 0;
    std::uint32_t part = 0;  // whose list holds the neighbours
    std::uint32_t first = 0; // where in that list they start
};

// The state of one steering frame shared by the threads of its parallel part. Kept between
// frames (main thread only, one frame at a time), so a frame allocates nothing once grown.
struct SteeringFrame {
    // Scratch of one part: its candidates, packed, and the neighbours it found, in fish order.
    struct Part {
        std::vector<std::uint32_t> candidates;
        std::vector<std::uint64_t> marks;
        std::vector<float> x, y, z, d2;
        std::vector<std::uint32_t> found;
        std::vector<const GameObject*> identity;
        std::vector<std::uint32_t> neighbours;
    };

    std::vector<glm::vec3> positions, velocities;
    std::vector<PositionSums> sums;
    std::vector<Part> parts;
    std::vector<std::uint32_t> everyone;
    NeighbourGrid grid;
    bool indexed = false;
    GameObject* const* swarm = nullptr;
    float viewBound = 0.0f, closeBound = 0.0f;

    // Without a grid, fish are taken this many at a time, each against everyone.
    static constexpr std::size_t slice = 64;

    // The fish of group g, and its candidates into part.candidates: one grid cell, or, without a
    // grid, a slice of the swarm against everyone.
    std::size_t groupCount() const { return indexed ? grid.cellCount() : (everyone.size() + slice - 1) / slice; }
    std::span<const std::uint32_t> gather(std::size_t group, Part& part) const
    {
        if (indexed) {
            grid.gatherCandidates(group, part.candidates, part.marks);
            return grid.fishOf(group);
        }
        part.candidates.assign(everyone.begin(), everyone.end());
        const std::size_t first = group * slice;
        return std::span<const std::uint32_t>(everyone).subspan(first, std::min(slice, everyone.size() - first));
    }
};

// Candidates are tested this many at a time.
constexpr std::size_t block = 4;

// Lists at `found` the candidates m of the block from `base` whose squared distance from p is at
// most `viewBound`, ascending, and writes every squared distance of the block to d2; returns
// how many were listed. The squared distance is formed the way glm::length forms it before its
// root, (dx * dx + dy * dy) + dz * dz, four at a time where the processor can. Slots past the
// count may be overwritten: the caller's buffer has room for a whole block more.
std::size_t testBlock(const SteeringFrame::Part& part, std::size_t base, glm::vec3 p, float viewBound, float* d2,
                      std::uint32_t* found)
{
#if defined(__SSE2__)
    // Lane numbers of the set bits of a 4-bit mask, lowest first: a branch-free left pack.
    alignas(16) static constexpr std::uint32_t leftPack[16][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
        {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0}, {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3},
    };
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(part.x.data() + base), _mm_set1_ps(p.x));
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(part.y.data() + base), _mm_set1_ps(p.y));
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(part.z.data() + base), _mm_set1_ps(p.z));
    const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    _mm_storeu_ps(d2 + base, squared);
    // An ordered comparison: a NaN distance (the padding) is false.
    const int mask = _mm_movemask_ps(_mm_cmple_ps(squared, _mm_set1_ps(viewBound)));
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(leftPack[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(found),
                     _mm_add_epi32(lanes, _mm_set1_epi32(static_cast<int>(base))));
    // A table, as the baseline instruction set has no population count.
    static constexpr std::uint8_t bitsSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return bitsSet[mask];
#else
    std::size_t k = 0;
    for (std::size_t b = 0; b < block; ++b) {
        const std::size_t m = base + b;
        const float dx = part.x[m] - p.x, dy = part.y[m] - p.y, dz = part.z[m] - p.z;
        d2[m] = (dx * dx + dy * dy) + dz * dz;
        found[k] = static_cast<std::uint32_t>(m);
        k += d2[m] <= viewBound ? 1 : 0;
    }
    return k;
#endif
}

// Finds the neighbours of the fish of a range of groups; positions only, so parts run at once.
void findNeighbours(void* context, std::size_t partIndex)
{
    SteeringFrame& frame = *static_cast<SteeringFrame*>(context);
    SteeringFrame::Part& part = frame.parts[partIndex];
    part.neighbours.clear();
    const std::size_t groups = frame.groupCount();
    const std::size_t begin = groups * partIndex / frame.parts.size();
    const std::size_t end = groups * (partIndex + 1) / frame.parts.size();
    for (std::size_t group = begin; group < end; ++group) {
        const std::span<const std::uint32_t> fish = frame.gather(group, part);
        // The candidates packed once for all fish of the group, so the distance loop reads memory
        // in order, in whole blocks: the padding is NaN, which is nobody's neighbour.
        const std::size_t count = part.candidates.size();
        const std::size_t padded = (count + block - 1) / block * block;
        for (std::vector<float>* column : {&part.x, &part.y, &part.z})
            column->resize(padded);
        part.identity.resize(count);
        for (std::size_t m = 0; m < count; ++m) {
            const std::uint32_t j = part.candidates[m];
            part.x[m] = frame.positions[j].x;
            part.y[m] = frame.positions[j].y;
            part.z[m] = frame.positions[j].z;
            part.identity[m] = frame.swarm[j];
        }
        for (std::size_t m = count; m < padded; ++m)
            part.x[m] = part.y[m] = part.z[m] = NAN;

        part.found.resize(padded + block);
        part.d2.resize(padded);
        std::uint32_t* found = part.found.data();
        float* d2 = part.d2.data();
        for (const std::uint32_t i : fish) {
            const glm::vec3 p = frame.positions[i];
            const GameObject* self = frame.swarm[i];
            std::size_t k = 0;
            for (std::size_t base = 0; base < padded; base += block)
                k += testBlock(part, base, p, frame.viewBound, d2, found + k);
            // Sums in candidate order, without a branch per neighbour: the fish itself (by
            // identity, not position) and far neighbours add +0, which leaves a sum's bits alone
            // (a sum that starts at +0 is never -0), as the plain scan that skips them.
            const std::size_t first = part.neighbours.size();
            part.neighbours.resize(first + k);
            std::uint32_t* listed = part.neighbours.data() + first;
            PositionSums& sums = frame.sums[i];
            sums = PositionSums{};
            std::size_t n = 0;
            for (std::size_t f = 0; f < k; ++f) {
                const std::uint32_t m = found[f];
                const bool other = part.identity[m] != self;
                const bool isClose = other && d2[m] <= frame.closeBound;
                const glm::vec3 q(part.x[m], part.y[m], part.z[m]);
                listed[n] = part.candidates[m];
                n += other ? 1 : 0;
                sums.positionSum += Neighbourhood::keepIf(other, q);
                sums.closeSum += Neighbourhood::keepIf(isClose, q);
                sums.close += isClose ? 1 : 0;
            }
            part.neighbours.resize(first + n);
            sums.neighbours = static_cast<int>(n);
            sums.part = static_cast<std::uint32_t>(partIndex);
            sums.first = static_cast<std::uint32_t>(first);
        }
    }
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
    // within a frame, so the neighbours and their position sums are found for all fish at once,
    // on several threads; then, fish by fish in list order, the velocity sums see the new
    // velocities of the fish steered before.
    static SteeringFrame frame;
    const std::size_t count = swarm.size();
    frame.positions.clear();
    frame.velocities.clear();
    for (const GameObject* fish : swarm) {
        frame.positions.push_back(fish->position);
        frame.velocities.push_back(fish->velocity);
    }
    frame.swarm = swarm.data();
    frame.viewBound = squaredBound(parameters.view_radius);
    frame.closeBound = squaredBound(parameters.collision_radius);
    // The grid only narrows the scan; every candidate is still tested exactly. The larger radius
    // keeps it a superset of whatever either test could accept.
    frame.indexed = frame.grid.build(frame.positions, std::max(parameters.view_radius, parameters.collision_radius));
    frame.everyone.resize(frame.indexed ? 0 : count);
    std::iota(frame.everyone.begin(), frame.everyone.end(), 0u);
    frame.sums.resize(count);
    // A few parts per thread share out uneven cells; a small swarm is not worth waking anyone.
    const std::size_t parts =
        count < 400 ? 1 : std::clamp<std::size_t>(4 * WorkerPool::threads(), 1, frame.groupCount());
    frame.parts.resize(parts);
    WorkerPool::run(parts, findNeighbours, &frame);

    for (size_t i = 0; i < count; ++i) {
        const PositionSums& sums = frame.sums[i];
        const std::uint32_t* found = frame.parts[sums.part].neighbours.data() + sums.first;
        Neighbourhood n;
        n.positionSum = sums.positionSum;
        n.closeSum = sums.closeSum;
        n.neighbours = sums.neighbours;
        n.close = sums.close;
        for (int m = 0; m < sums.neighbours; ++m)
            n.velocitySum += frame.velocities[found[m]];
        frame.velocities[i] = steer(frame.positions[i], frame.velocities[i], n, predator, parameters, dt);
        swarm[i]->velocity = frame.velocities[i];
    }
}

void Swarm::move(const std::vector<GameObject*>& objects, float dt)
{
    for (GameObject* object : objects) {
        object->position += object->velocity * dt;
        object->animationTime += dt;
    }
}
