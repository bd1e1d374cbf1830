// The committed text scripts parse the way the program reads them and describe a sensible scene.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::ifstream openScript(const std::string& name)
{
    std::ifstream in(sourceDir() / "assets" / name);
    // A function that returns a value cannot use ASSERT, so a missing file is recorded here and
    // the caller gets a stream whose reads then fail.
    EXPECT_TRUE(in.is_open()) << name;
    return in;
}

// Everything after the announced entries must be whitespace, or the count and the body disagree.
void expectOnlyWhitespaceLeft(std::istream& in, const std::string& name)
{
    std::string rest;
    // Extraction skips white space first, so it succeeds only if some other text is left, and that
    // text goes into the message.
    EXPECT_FALSE(in >> rest) << name << " holds more than its count announces: " << rest;
}

// Also used for rates of change, where the fields hold units and degrees per second.
struct Pose {
    glm::dvec3 position;
    double yaw, pitch;
};

struct Curve {
    double duration;
    // Control points in file order, which runs backwards in time: the curve starts at the last
    // point and ends at the first.
    std::vector<Pose> points;
};

std::vector<Curve> readCameraPath()
{
    // The file holds the number of curves, then for each curve its number of points and its
    // duration, followed by x, y, z, yaw and pitch for each point.
    std::ifstream in = openScript("camera.txt");
    // Starts at 0 so that an empty file gives an empty path, which the callers' checks then
    // refuse.
    int curves = 0;
    EXPECT_TRUE(in >> curves);
    std::vector<Curve> path;
    for (int c = 0; c < curves; ++c) {
        int m = 0;
        Curve curve{};
        EXPECT_TRUE(in >> m >> curve.duration) << "curve " << c;
        for (int p = 0; p < m; ++p) {
            Pose q{};
            EXPECT_TRUE(in >> q.position.x >> q.position.y >> q.position.z >> q.yaw >> q.pitch) << "curve " << c;
            curve.points.push_back(q);
        }
        path.push_back(curve);
    }
    expectOnlyWhitespaceLeft(in, "camera.txt");
    return path;
}

// The program's evaluation: point i weighs t and point i + 1 weighs 1 - t, so t = 0 is the
// curve's last control point.
Pose casteljau(double t, std::vector<Pose> points)
{
    // Each pass blends neighbours and drops the last point until one is left. Overwriting in place
    // works because point i + 1 is read before its own turn comes, and the vector is a copy, so
    // the curve is untouched. With x values 0 and 10 and t = 0.25 the result is 0 * 0.25 + 10 *
    // 0.75 = 7.5. At least one point is required.
    while (points.size() > 1) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            points[i].position = points[i].position * t + points[i + 1].position * (1.0 - t);
            points[i].yaw = points[i].yaw * t + points[i + 1].yaw * (1.0 - t);
            points[i].pitch = points[i].pitch * t + points[i + 1].pitch * (1.0 - t);
        }
        points.pop_back();
    }
    return points.front();
}

// The pose at local time u of a curve, and its rate of change (per second) there.
Pose poseAt(const Curve& c, double u) { return casteljau(u / c.duration, c.points); }

Pose rateAt(const Curve& c, double u)
{
    // A central difference over 2 ms. Callers that want to stay on the curve must keep u at least
    // 1 ms away from both ends.
    const double h = 1e-3;
    const Pose a = poseAt(c, u - h), b = poseAt(c, u + h);
    return {(b.position - a.position) / (2 * h), (b.yaw - a.yaw) / (2 * h), (b.pitch - a.pitch) / (2 * h)};
}

glm::dvec3 lookDirection(const Pose& p)
{
    // The result has unit length. Yaw 0 with pitch 0 looks along +x, yaw 90 along +z, and positive
    // pitch looks up.
    const double y = glm::radians(p.yaw), x = glm::radians(p.pitch);
    return {std::cos(y) * std::cos(x), std::sin(x), std::sin(y) * std::cos(x)};
}

} // namespace

TEST(CameraScript, LoopsForAtLeastFortySecondsWithSmoothJoins)
{
    const std::vector<Curve> path = readCameraPath();
    ASSERT_GE(path.size(), 2u);
    double total = 0;
    for (const Curve& c : path) {
        ASSERT_GE(c.points.size(), 2u);
        ASSERT_GT(c.duration, 0.0);
        total += c.duration;
    }
    EXPECT_GE(total, 40.0);

    // Each curve ends (at its first control point) where the next one starts (at its last);
    // the last curve ends where the first starts. Yaw may differ by whole turns, which looks
    // the same, so the views are compared as directions.
    for (std::size_t k = 0; k < path.size(); ++k) {
        const Curve& here = path[k];
        // The modulo wraps the last curve round to the first, so the loop's closing join is tested
        // like the others.
        const Curve& next = path[(k + 1) % path.size()];
        const Pose end = poseAt(here, here.duration), start = poseAt(next, 0.0);
        EXPECT_LT(glm::length(end.position - start.position), 1e-3) << "join after curve " << k;
        // A dot product of 1 - 1e-6 allows the two views to differ by about 0.08 degrees.
        EXPECT_GT(glm::dot(lookDirection(end), lookDirection(start)), 1.0 - 1e-6) << "join after curve " << k;
        // Taken 1 ms inside each curve, so the outer sample of each difference falls on the join
        // itself and not past it.
        const Pose v0 = rateAt(here, here.duration - 1e-3), v1 = rateAt(next, 1e-3);
        // The tolerance grows with speed: at 4 units per second the velocities may differ by 0.05
        // * 5 = 0.25. Yaw and pitch rates need no care about whole turns, as a constant offset
        // drops out of a difference.
        EXPECT_LT(glm::length(v0.position - v1.position), 0.05 * (1.0 + glm::length(v1.position))) << "speed jumps after curve " << k;
        EXPECT_NEAR(v0.yaw, v1.yaw, 0.5 + 0.05 * std::abs(v1.yaw)) << "turn rate jumps after curve " << k;
        EXPECT_NEAR(v0.pitch, v1.pitch, 0.5 + 0.05 * std::abs(v1.pitch)) << "pitch rate jumps after curve " << k;
    }
}

TEST(CameraScript, StaysInsideThePoolUnderWaterAndVisitsBothSides)
{
    const std::vector<Curve> path = readCameraPath();
    // Starting values beyond any sensible height, so the first sample replaces both.
    double lowest = 1e9, highest = -1e9;
    for (std::size_t k = 0; k < path.size(); ++k)
        for (double u = 0; u <= path[k].duration; u += 0.02) {
            const Pose p = poseAt(path[k], u);
            lowest = std::min(lowest, p.position.y);
            highest = std::max(highest, p.position.y);
            EXPECT_GT(p.position.y, -13.0) << "curve " << k << " at " << u << " s goes through the floor";
            EXPECT_GE(p.pitch, -89.0);
            EXPECT_LE(p.pitch, 89.0);
            // The walls bind only below 14.8; higher up the camera may swing out past the sides.
            if (p.position.y < 14.8) {
                EXPECT_LT(std::abs(p.position.x), 14.0) << "curve " << k << " at " << u << " s leaves the pool";
                EXPECT_LT(std::abs(p.position.z), 14.0) << "curve " << k << " at " << u << " s leaves the pool";
            }
        }
    EXPECT_GT(highest, 16.0) << "never above the water";
    EXPECT_LT(lowest, -6.0) << "never down at the shark";
}

TEST(DropScript, SortedDropsOfSensibleSizeWithinThePeriod)
{
    std::ifstream in = openScript("drops.txt");
    int count = 0;
    float period = 0;
    ASSERT_TRUE(in >> count >> period);
    EXPECT_GE(count, 5);
    EXPECT_LE(count, 10);
    EXPECT_GT(period, 5.0f);
    // Below the smallest permitted time, so the first drop passes the order check. Later drops may
    // share a time but not go back.
    float previous = -1;
    for (int i = 0; i < count; ++i) {
        // Positions and radius are fractions of the surface, from 0 to 1. A drop at x = 0.97 with
        // radius 0.04 would reach 1.01 and be refused.
        float time, x, y, radius, strength;
        ASSERT_TRUE(in >> time >> x >> y >> radius >> strength) << "drop " << i;
        EXPECT_GE(time, previous) << "drop " << i << " is out of order";
        EXPECT_GE(time, 0.0f);
        EXPECT_LT(time, period) << "drop " << i << " would never fall";
        // The radius must keep the whole drop on the surface.
        EXPECT_GE(x - radius, 0.0f);
        EXPECT_LE(x + radius, 1.0f);
        EXPECT_GE(y - radius, 0.0f);
        EXPECT_LE(y + radius, 1.0f);
        EXPECT_GE(radius, 0.02f);
        EXPECT_LE(radius, 0.06f);
        EXPECT_GE(strength, 0.004f);
        EXPECT_LE(strength, 0.015f);
        previous = time;
    }
    expectOnlyWhitespaceLeft(in, "drops.txt");
}

TEST(SkyScript, AlternatesDayAndNightForAtLeastAnHour)
{
    std::ifstream in = openScript("background.txt");
    int count = 0;
    ASSERT_TRUE(in >> count);
    ASSERT_GE(count, 2);
    double total = 0;
    for (int i = 0; i < count; ++i) {
        float seconds;
        std::string name;
        ASSERT_TRUE(in >> seconds >> name) << "entry " << i;
        EXPECT_GT(seconds, 0.0f);
        // Even entries must be day and odd ones night, so the script opens with day and never
        // names the same sky twice in a row.
        EXPECT_EQ(name, i % 2 == 0 ? "day" : "night") << "entry " << i;
        total += seconds;
    }
    expectOnlyWhitespaceLeft(in, "background.txt");
    EXPECT_GE(total, 3600.0);
}

TEST(SwarmScript, EntriesReadAsTheProgramReadsThemGiveTheStartingValues)
{
    struct Entry {
        const char* name;
        float value;
    };
    // Listed in the order of the file, since the loop matches entries by position and uses the
    // name to confirm it.
    const Entry expected[] = {
        {"collision_radius", 1},      {"view_radius", 3},         {"center_radius", 12},
        {"predator_radius", 5},       {"collision_influence", 0.7f}, {"velocity_influence", 0.15f},
        {"position_influence", 0.15f}, {"center_influence", 2},   {"predator_influence", 0.3f},
        {"acceleration", 5},          {"max_speed", 5},           {"swarm_size", 50},
    };
    std::ifstream in = openScript("swarm.txt");
    for (const Entry& e : expected) {
        // A number, then a character and a word twice: the comment marker and the name.
        float value = 0;
        char c1 = 0, c2 = 0;
        std::string w1, w2;
        // Reading a char takes one character and leaves the rest to the next word. From "1 //
        // view_radius" come '/', "/", 'v' and "iew_radius", and the name is joined again below.
        // The marker therefore needs at least two characters: after a single one, the first word
        // would swallow the name and shift what follows.
        ASSERT_TRUE(in >> value >> c1 >> w1 >> c2 >> w2) << e.name;
        EXPECT_FLOAT_EQ(value, e.value) << e.name;
        EXPECT_EQ(std::string(1, c2) + w2, e.name) << "entries out of order";
    }
}
