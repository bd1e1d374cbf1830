/*
 * Flies a camera along paths written to assets/camera.txt and checks the pose it reaches. Each
 * test writes a file, builds a camera that reads it, and calls update, which adds its seconds to a
 * running path time and works out the path pose from that. Reloading hangs on one flag,
 * reloadPath: the watcher raises it in one test, the test itself in another, and the next update
 * acts on it. A file that cannot be used must leave the old curves and the clock untouched.
 */
#include "CameraFixture.h"
#include "camera/CameraMovement.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

// The curves last 2, 3 and 5 s, so the loop is 10 s long. Each is flown from its last point to its
// first at 1 unit per second, with gaps between curves, so a wrong choice of curve shows up in x.
const char* const threeCurves = "3\n"
                                "2 2\n 0 0 0\n 0 0\n 1 0 0\n 0 0\n"
                                "2 3\n 10 0 0\n 0 0\n 13 0 0\n 0 0\n"
                                "2 5\n 20 0 0\n 0 0\n 25 0 0\n 0 0\n";

// A path file, the path time to reach in a single update, and the pose expected there.
struct PoseCase {
    const char* name;
    const char* file;
    float time;
    glm::vec3 position;
    float yaw;
    float pitch;
};

TEST_F(CameraFixture, PathPoseFollowsTheCurvesOverTime)
{
    // Worked examples: at 4.9 s the first curve has used 2 s, so the second is at 2.9 of 3 s and x
    // = 13 - 2.9 = 10.1. With three points at 1 of 4 s the Bezier parameter is 0.75, so x = 2 *
    // 0.75 * 0.25 * 1 + 0.75 * 0.75 * 4 = 2.625. Yaw is blended as a plain number, so halfway
    // between 10 and 350 is 180, not 0.
    const PoseCase cases[] = {
        {"one point holds still", "1\n1 4\n1 2 3\n40 -10\n", 3.7f, {1, 2, 3}, 40, -10},
        // Two points P0, P1 over D seconds: P1 + (P0 - P1) * u / D, flown from the last point.
        {"two points start at the last", "1\n2 4\n0 0 0\n0 0\n8 4 -4\n20 10\n", 0, {8, 4, -4}, 20, 10},
        {"two points a quarter in", "1\n2 4\n0 0 0\n0 0\n8 4 -4\n20 10\n", 1, {6, 3, -3}, 15, 7.5f},
        {"cubic is the Bezier at 1 - t", "1\n3 4\n0 0 0\n0 0\n1 0 0\n10 0\n4 0 0\n40 0\n", 1, {2.625f, 0, 0}, 26.25f, 0},
        {"inside the first curve", threeCurves, 1, {0.5f, 0, 0}, 0, 0},
        {"second curve at local 2.9", threeCurves, 4.9f, {10.1f, 0, 0}, 0, 0},
        {"boundary starts the later curve", threeCurves, 5, {25, 0, 0}, 0, 0},
        {"loop end wraps to the first", threeCurves, 10, {1, 0, 0}, 0, 0},
        {"zero-length curves are skipped", "4\n0 0\n1 2\n1 1 1\n1 1\n1 0\n2 2 2\n2 2\n1 3\n3 3 3\n3 3\n", 2, {3, 3, 3}, 3, 3},
        {"zero-length first curve", "2\n0 0\n1 2\n1 1 1\n1 1\n", 0, {1, 1, 1}, 1, 1},
        {"yaw sweeps the long way", "1\n2 2\n0 0 0\n350 0\n0 0 0\n10 0\n", 1, {0, 0, 0}, 180, 0},
        {"content after the last curve is ignored", "1\n1 4\n1 2 3\n40 -10\nnot part of it", 1, {1, 2, 3}, 40, -10},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& cam = makeCamera(c.file);
        cam.update(c.time);
        expectNear(cam.pathPosition, c.position, 1e-4f);
        EXPECT_NEAR(cam.pathYaw, c.yaw, 1e-4f);
        EXPECT_NEAR(cam.pathPitch, c.pitch, 1e-4f);
        // The next makeCamera destroys this camera, so its registration has to go first.
        FileWatcher::stop();
    }
}

// At 90 and -90 the view direction is parallel to the world's up axis, where a cross product of
// the two nearly vanishes and normalising it can give NaN. 120 lies beyond the free-look limit of
// 89 and must still come through unchanged.
TEST_F(CameraFixture, PathAnglesAreNotClampedAndStayFinite)
{
    for (float pitch : {90.0f, -90.0f, 120.0f}) {
        SCOPED_TRACE(pitch);
        Camera& cam = makeCamera(stillPath(0, 0, 0, 0, pitch));
        cam.update(0.5f);
        EXPECT_EQ(cam.pathPitch, pitch);
        EXPECT_NEAR(glm::length(cam.pathFront), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(cam.pathUp), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(cam.pathFront, cam.pathUp), 0.0f, 1e-5f);
        FileWatcher::stop();
    }
}

// Flown from x = 4 down to 0 in 4 s, so x is 4 minus the path time.
const char* const straightLine = "1\n2 4\n0 0 0\n0 0\n4 0 0\n0 0\n";

TEST_F(CameraFixture, SavingThePathFileReloadsItOnTheNextUpdateWithoutResettingTheClock)
{
    Camera& cam = makeCamera(straightLine);
    FileWatcher::start();
    cam.update(1);
    expectNear(cam.pathPosition, {3, 0, 0});

    writePath("1\n2 4\n0 8 0\n0 0\n4 8 0\n0 0\n");
    const auto file = dir.path() / "assets/camera.txt";
    // Both writes may fall within one tick of the file clock; moving the time 5 s on makes the
    // second save look newer regardless.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    // Polls for at most 50 * 20 ms, about one second, and leaves as soon as the flag is up.
    for (int wait = 0; wait < 50 && !cam.reloadPath; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(cam.reloadPath) << "the watcher did not report the saved file";

    cam.update(1);
    EXPECT_FALSE(cam.reloadPath);
    expectNear(cam.pathPosition, {2, 8, 0}); // the new path at path time 2, not 1
}

struct BadCase {
    const char* name;
    const char* file; // null: the file is deleted; "fifo": a FIFO stands in its place
    // The middle of the printed line, between the file name and the note that the previous path is
    // kept.
    const char* problem;
};

// A curve of `points` control points on a line, lasting 3 s.
std::string longCurve(int points)
{
    std::string text = "1\n" + std::to_string(points) + " 3\n";
    for (int p = 0; p < points; ++p)
        text += std::to_string(p) + " 0 0 0 0\n";
    return text;
}

TEST_F(CameraFixture, UnusablePathFileKeepsThePreviousPathWithOneLine)
{
    // Some neighbouring cases differ on purpose. 1e39 does not fit a float and counts as not a
    // number, while 3e38 fits and meets the limit of 3600; two of those would overflow the total.
    // A lone minus at the end of the file counts as ending early, not as a bad number.
    const BadCase cases[] = {
        {"missing file", nullptr, "No such file or directory"},
        {"FIFO in its place", "fifo", "is not a regular file"},
        {"empty file", "", "is empty"},
        {"only blanks", "  \n\n", "is empty"},
        {"count is a word", "two\n", "the curve count is not a number"},
        {"no curves", "0\n", "holds no curves"},
        {"negative count", "-2\n", "holds no curves"},
        {"fewer curves than counted", "2\n1 3\n1 2 3 4 5\n", "curve 2 is missing"},
        {"point count is a word", "1\nx 3\n", "curve 1: the point count is not a number"},
        {"duration missing", "1\n1\n", "curve 1 ends early (expected a duration)"},
        {"duration is a word", "1\n1 soon\n1 2 3 4 5\n", "curve 1: the duration is not a number"},
        {"duration beyond float", "1\n1 1e39\n1 2 3 4 5\n", "curve 1: the duration is not a number"},
        {"fewer points than counted", "1\n4 3\n1 2 3\n4 5\n1 2 3\n", "curve 1 ends early (expected 4 points)"},
        {"half-written number", "1\n2 3\n1 2 3 4 5\n1 2 3 4 -", "curve 1 ends early (expected 2 points)"},
        {"point is a word", "1\n2 3\n1 2 3 4 5\n1 2 z 4 5\n", "curve 1, point 2 is not a number"},
        {"zero total", "1\n1 0\n1 2 3 4 5\n", "the durations add up to 0 s, not a positive length"},
        {"negative duration", "2\n1 2\n1 2 3 4 5\n1 -3\n1 2 3 4 5\n", "curve 2: the duration is -3, below the limit of 0"},
        {"duration beyond an hour", "2\n1 3e38\n1 2 3 4 5\n1 3e38\n1 2 3 4 5\n",
         "curve 1: the duration is 3e+38, above the limit of 3600"},
        {"too many curves", "5000\n1 3\n1 2 3 4 5\n", "the curve count is 5000, above the limit of 4096"},
        {"too many points", "1\n60000 3\n1 2 3 4 5\n", "curve 1: the point count is 60000, above the limit of 256"},
        {"timed curve without points", "2\n1 3\n1 2 3 4 5\n0 2\n", "curve 2 lasts 2 s but has no points"},
        {"negative point count", "1\n-1 2\n", "curve 1 lasts 2 s but has no points"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Camera& cam = makeCamera(straightLine);
        cam.update(1);
        const auto file = dir.path() / "assets/camera.txt";
        const bool fifo = c.file && std::string(c.file) == "fifo";
        if (!c.file || fifo)
            std::filesystem::remove(file);
        if (fifo) {
            // mkfifo fails if the name exists, hence the removal above.
            ASSERT_EQ(0, mkfifo(file.c_str(), 0600));
        } else if (c.file) {
            writePath(c.file);
        }
        // The watcher is not started here, so the test raises the flag itself.
        cam.reloadPath = true;

        testing::internal::CaptureStdout();
        cam.update(1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("assets/camera.txt: ") + c.problem + "; keeping the previous path\n");
        expectNear(cam.pathPosition, {2, 0, 0}); // still flying the old line, clock running on
        // Several cases have a good first curve before the bad one; none of it may have leaked
        // into the path in use.
        EXPECT_EQ(cam.movement->curves.size(), 1u);
        EXPECT_EQ(cam.movement->totalDuration, 4.0f);
        FileWatcher::stop();
        // Writing the next case's path into a FIFO would wait for a reader.
        if (fifo)
            std::filesystem::remove(file);
    }
}

} // namespace

namespace {

// With 256 points the middle binomial coefficients are near 1e75, far beyond float, so a curve
// weighted by plain float binomials would fail here.
TEST_F(CameraFixture, TheLongestCurveAllowedIsFlownInPlace)
{
    // Evenly spaced points on a line make a Bezier that moves evenly: x = (n - 1) * (1 - t).
    Camera& cam = makeCamera(longCurve(CameraMovement::maxCurvePoints));
    const float last = static_cast<float>(CameraMovement::maxCurvePoints - 1);
    // Updates add up: the path times are 0, 1.5 and 2.5 s, which for 256 points gives x = 255,
    // 127.5 and 42.5.
    for (float time : {0.0f, 1.5f, 1.0f}) {
        cam.update(time);
        const float t = std::fmod(cam.pathTime, 3.0f) / 3.0f;
        EXPECT_NEAR(cam.pathPosition.x, last * (1 - t), 1e-3f) << "at path time " << cam.pathTime;
        EXPECT_EQ(cam.pathPosition.y, 0.0f);
    }
}

} // namespace
