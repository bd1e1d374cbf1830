#include "Scripts.h"

#include <glm/glm.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// One pose the camera passes through, and the point it looks at there.
struct Waypoint {
    glm::vec3 position;
    glm::vec3 target;
};

// The tour: high over the pool, skimming the surface, down through it in a spiral past the swarm
// and the shark near the floor, up through the middle looking at the surface from below, and
// back out to the start. Below y = 14.5 every position stays well inside the pool walls
// (|x|, |z| < 14) so the curves between them do too.
const std::array<Waypoint, 12> tour{{
    {{-18.0f, 24.0f, -18.0f}, {0.0f, 13.0f, 0.0f}},
    {{-4.0f, 20.0f, -19.0f}, {0.0f, 14.5f, 0.0f}},
    {{12.0f, 17.5f, -10.0f}, {0.0f, 14.0f, 0.0f}},
    {{11.0f, 11.0f, 4.0f}, {0.0f, 6.0f, 0.0f}},
    {{5.0f, 3.0f, 8.0f}, {0.0f, 0.0f, 0.0f}},
    {{-5.0f, -2.0f, 7.5f}, {0.0f, -7.0f, 0.0f}},
    {{-11.0f, -8.0f, 0.0f}, {0.0f, -8.0f, 0.0f}},
    {{-6.0f, -9.0f, -9.0f}, {0.0f, -7.0f, 2.0f}},
    {{4.0f, -5.0f, -8.0f}, {0.0f, 1.0f, 0.0f}},
    {{5.0f, 4.0f, -2.0f}, {0.0f, 14.5f, 2.0f}},
    {{0.0f, 12.0f, 3.0f}, {-3.0f, 20.0f, -4.0f}},
    {{-6.0f, 19.0f, -4.0f}, {0.0f, 14.0f, 0.0f}},
}};

constexpr double loopSeconds = 60.0;

// Position, yaw and pitch of one control point, as a five-component vector so that the curve
// construction treats the angles exactly like the coordinates (the program interpolates them so).
using Pose = std::array<double, 5>;

Pose poseAt(const Waypoint& w)
{
    const glm::dvec3 d = glm::dvec3(w.target) - glm::dvec3(w.position);
    const double yaw = std::atan2(d.z, d.x) * 180.0 / M_PI;
    const double pitch = std::asin(d.y / glm::length(d)) * 180.0 / M_PI;
    return {w.position.x, w.position.y, w.position.z, yaw, pitch};
}

// Yaw as a plain number is interpolated the long way round across +-180, so every waypoint's
// yaw is moved by whole turns to lie within half a turn of its predecessor's.
std::vector<Pose> unwrappedPoses()
{
    std::vector<Pose> poses;
    for (const Waypoint& w : tour) {
        Pose p = poseAt(w);
        if (!poses.empty()) {
            const double previous = poses.back()[3];
            p[3] -= 360.0 * std::round((p[3] - previous) / 360.0);
        }
        poses.push_back(p);
    }
    return poses;
}

// Time for the flight from waypoint i to the next, shared out over the loop by distance, with
// turning counted as well so the camera never swings round quickly on the spot.
std::vector<double> segmentSeconds(const std::vector<Pose>& poses, double turns)
{
    const std::size_t n = poses.size();
    std::vector<double> length(n);
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Pose& a = poses[i];
        Pose b = poses[(i + 1) % n];
        if (i + 1 == n)
            b[3] -= turns;
        const double distance = glm::length(glm::dvec3(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
        const double turning = std::abs(b[3] - a[3]) + std::abs(b[4] - a[4]);
        length[i] = distance + 0.08 * turning;
        total += length[i];
    }
    for (double& l : length)
        l = std::round(loopSeconds * l / total * 10.0) / 10.0;
    return length;
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::abs(v) < 5e-5 ? 0.0 : v);
    return text;
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// Cubic segments through the waypoints with Catmull-Rom velocities scaled by the segment times,
// so position and angles change with continuous speed across every join and across the seam of
// the loop. The program flies a curve from its last control point to its first, so each
// segment is written in reverse: its last point is where it starts.
std::string Scripts::cameraPath()
{
    const std::vector<Pose> poses = unwrappedPoses();
    const std::size_t n = poses.size();
    // Closing the loop may leave whole turns of yaw; the neighbours across the seam are shifted
    // by them so the seam is as smooth as any other join.
    const double turns = 360.0 * std::round((poses[0][3] - poses[n - 1][3]) / 360.0);
    auto neighbour = [&](long i) {
        Pose p = poses[(i + static_cast<long>(n)) % static_cast<long>(n)];
        if (i < 0)
            p[3] += turns;
        if (i >= static_cast<long>(n))
            p[3] -= turns;
        return p;
    };
    const std::vector<double> times = segmentSeconds(poses, turns);
    auto seconds = [&](long i) { return times[static_cast<std::size_t>((i + static_cast<long>(n)) % static_cast<long>(n))]; };
    auto velocity = [&](long i) {
        const Pose a = neighbour(i - 1), b = neighbour(i + 1);
        Pose v{};
        for (int c = 0; c < 5; ++c)
            v[c] = (b[c] - a[c]) / (seconds(i - 1) + seconds(i));
        return v;
    };

    std::string text = std::to_string(n) + "\n";
    for (long i = 0; i < static_cast<long>(n); ++i) {
        const Pose p0 = neighbour(i), p3 = neighbour(i + 1);
        const Pose v0 = velocity(i), v1 = velocity(i + 1);
        const double third = seconds(i) / 3.0;
        std::array<Pose, 4> control{p0, p0, p3, p3};
        for (int c = 0; c < 5; ++c) {
            control[1][c] += v0[c] * third;
            control[2][c] -= v1[c] * third;
        }
        // With whole turns left over, the last curve ends at the first waypoint's yaw plus
        // those turns: the same view, so the seam does not show.
        text += "4 " + number(seconds(i)) + "\n";
        for (int k = 3; k >= 0; --k) {
            const Pose& q = control[k];
            text += number(q[0]) + " " + number(q[1]) + " " + number(q[2]) + "\n";
            text += number(q[3]) + " " + number(q[4]) + "\n";
        }
    }
    return text;
}

// Day and night alternate, a minute of day and half a minute of night, for a little over an
// hour; the schedule does not repeat, so it ends on a day entry that stays.
std::string Scripts::skySchedule()
{
    const int pairs = 40;
    std::string text = std::to_string(2 * pairs + 1) + "\n";
    for (int i = 0; i < pairs; ++i)
        text += "60 day\n30 night\n";
    text += "60 day\n";
    return text;
}

// One cycle of ten seconds: ten drops of varied size spread over the surface, close enough in
// time that the ripples of one still cross the pool when the next falls, so the caustics on the
// floor never settle. Centres are texture coordinates, radii texture-coordinate units and
// strengths the height added at the centre in mesh units.
std::string Scripts::dropSchedule()
{
    struct Drop {
        double time, x, y, radius, strength;
    };
    const std::array<Drop, 10> drops{{
        {0.0, 0.50, 0.50, 0.040, 0.010},
        {0.9, 0.30, 0.70, 0.030, 0.008},
        {1.9, 0.72, 0.28, 0.050, 0.012},
        {2.8, 0.22, 0.25, 0.025, 0.006},
        {3.8, 0.66, 0.71, 0.035, 0.009},
        {4.9, 0.40, 0.36, 0.045, 0.011},
        {5.9, 0.82, 0.55, 0.030, 0.007},
        {6.8, 0.18, 0.52, 0.035, 0.009},
        {7.9, 0.56, 0.16, 0.030, 0.008},
        {8.9, 0.45, 0.80, 0.040, 0.010},
    }};
    std::string text = std::to_string(drops.size()) + " 10\n";
    for (const Drop& d : drops) {
        text += number(d.time) + " " + number(d.x) + " " + number(d.y) + " " + number(d.radius) + " "
                + number(d.strength) + "\n";
    }
    return text;
}

// Each entry is a number followed by two words: the comment marker and the parameter's name.
std::string Scripts::swarmParameters()
{
    return "1 // collision_radius\n"
           "3 // view_radius\n"
           "12 // center_radius\n"
           "5 // predator_radius\n"
           "0.7 // collision_influence\n"
           "0.15 // velocity_influence\n"
           "0.15 // position_influence\n"
           "2 // center_influence\n"
           "0.3 // predator_influence\n"
           "5 // acceleration\n"
           "5 // max_speed\n"
           "50 // swarm_size\n";
}

void Scripts::generate(const std::filesystem::path& assetsDir)
{
    writeText(assetsDir / "camera.txt", cameraPath());
    writeText(assetsDir / "background.txt", skySchedule());
    writeText(assetsDir / "drops.txt", dropSchedule());
    writeText(assetsDir / "swarm.txt", swarmParameters());
}
