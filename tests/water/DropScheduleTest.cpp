#include "support/TempDir.h"
#include "water/DropSchedule.h"
#include "water/StepAccumulator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float step = 1.0f / 60.0f;

// Drops are told apart by their strength: drop n of a test file has strength n / 100, recorded
// as n.
struct Cycle {
    DropSchedule schedule;
    std::vector<std::pair<int, float>> fired; // (step number, strength)
    int steps = 0;

    void advance(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++steps;
            schedule.advance(step,
                             [this](const Drop& drop) { fired.emplace_back(steps, std::round(drop.strength * 100)); });
        }
    }
};

bool load(TempDir& dir, DropSchedule& schedule, const std::string& text, std::string* out = nullptr)
{
    dir.write("drops.txt", text);
    testing::internal::CaptureStdout();
    const bool ok = schedule.load((dir.path() / "drops.txt").string());
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out)
        *out = printed;
    return ok;
}

} // namespace

TEST(StepAccumulator, RunsWholeStepsWithStrictComparison)
{
    struct Case {
        std::vector<float> frames;
        std::vector<int> steps; // steps due after each frame
        float left;
    };
    const Case cases[] = {
        {{0.01f, 0.01f}, {0, 1}, 0.02f - step},
        {{step}, {0}, step},
        {{0.5f}, {29}, -1.0f}, // what is left is checked below: above 0, at most one step
        {{0.0f, 1.0f / 30.0f}, {0, 1}, -1.0f},
    };
    for (const Case& c : cases) {
        StepAccumulator accumulator;
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(c.steps[i], accumulator.add(c.frames[i])) << "frame " << i;
        if (c.left >= 0.0f) {
            EXPECT_NEAR(c.left, accumulator.accumulator, 1e-6f);
        }
        EXPECT_GT(accumulator.accumulator, 0.0f);
        EXPECT_LE(accumulator.accumulator, step);
    }
}

TEST(StepAccumulator, CatchesUpAtMostOneSecondAfterAStall)
{
    StepAccumulator accumulator;
    const int afterStall = accumulator.add(30.0f);
    EXPECT_GE(afterStall, 59);
    EXPECT_LE(afterStall, 60);
    EXPECT_LE(accumulator.accumulator, step);
    // The lost time is gone for good: the next ordinary frame runs an ordinary number of steps.
    EXPECT_LE(accumulator.add(0.05f), 3);
}

TEST(DropSchedule, FiresInOrderAndWrapsWithTheOvershoot)
{
    TempDir dir;
    Cycle run;
    ASSERT_TRUE(load(dir, run.schedule, "2 10\n0 0.5 0.5 0.04 0.01\n5 0.3 0.7 0.03 0.02\n"));
    EXPECT_EQ(0.5f, run.schedule.drops[0].center.x);
    EXPECT_EQ(0.7f, run.schedule.drops[1].center.y);
    EXPECT_EQ(0.03f, run.schedule.drops[1].radius);

    run.advance(1300);
    // Step 1 passes time 0; step 301 is the first past 5 s (300 steps reach about 5.0000 only
    // after rounding); the cycle wraps at the first step past 10 s, keeping the overshoot.
    ASSERT_GE(run.fired.size(), 5u);
    EXPECT_EQ(1, run.fired[0].first);
    EXPECT_EQ(1.0f, run.fired[0].second);
    EXPECT_NEAR(301, run.fired[1].first, 1);
    EXPECT_EQ(2.0f, run.fired[1].second);
    EXPECT_NEAR(601, run.fired[2].first, 1);
    EXPECT_EQ(1.0f, run.fired[2].second);
    EXPECT_NEAR(901, run.fired[3].first, 1);
    EXPECT_NEAR(1201, run.fired[4].first, 1);
    EXPECT_EQ(5u, run.fired.size());
    EXPECT_GT(run.schedule.dropTime, 0.0f);
    EXPECT_LT(run.schedule.dropTime, 10.0f);
}

TEST(DropSchedule, WalksTheListInFileOrderOnly)
{
    TempDir dir;
    Cycle run;
    // Time 3 stands behind time 7: it waits and falls in the same step, after it. Time 10 and
    // 12 are not below the period and never fall.
    ASSERT_TRUE(load(dir, run.schedule, "4 10\n7 0 0 0.1 0.01\n3 0 0 0.1 0.02\n10 0 0 0.1 0.03\n12 0 0 0.1 0.04\n"));
    run.advance(1200);
    ASSERT_EQ(4u, run.fired.size());
    EXPECT_EQ(run.fired[0].first, run.fired[1].first);
    EXPECT_EQ(1.0f, run.fired[0].second);
    EXPECT_EQ(2.0f, run.fired[1].second);
    EXPECT_NEAR(421, run.fired[0].first, 1);
    EXPECT_NEAR(1021, run.fired[2].first, 1);

    Cycle empty;
    ASSERT_TRUE(load(dir, empty.schedule, "0 5\n"));
    empty.advance(2000);
    EXPECT_TRUE(empty.fired.empty());
    EXPECT_EQ(5.0f, empty.schedule.period);
}

TEST(DropSchedule, ReloadMidCycleKeepsTheClockAndThePlace)
{
    TempDir dir;
    Cycle run;
    ASSERT_TRUE(load(dir, run.schedule, "3 10\n1 0 0 0.1 0.01\n2 0 0 0.1 0.02\n3 0 0 0.1 0.03\n"));
    run.advance(270); // 4.5 s: all three have fallen, nextDrop is 3
    ASSERT_EQ(3u, run.fired.size());
    const float clock = run.schedule.dropTime;

    // The new list has a drop at 4 (already past) at index 3, at or after nextDrop: it falls at
    // once. The one at 0.5 stands before nextDrop and waits for the next cycle.
    ASSERT_TRUE(load(dir, run.schedule, "5 10\n0.5 0 0 0.1 0.10\n1 0 0 0.1 0.11\n2 0 0 0.1 0.12\n4 0 0 0.1 0.13\n6 0 0 0.1 0.14\n"));
    EXPECT_EQ(clock, run.schedule.dropTime);
    EXPECT_EQ(3, run.schedule.nextDrop);
    run.advance(1);
    ASSERT_EQ(4u, run.fired.size());
    EXPECT_EQ(13.0f, run.fired[3].second);
    run.advance(400); // through 6 s and the wrap at 10 s
    ASSERT_GE(run.fired.size(), 6u);
    EXPECT_EQ(14.0f, run.fired[4].second);
    EXPECT_EQ(10.0f, run.fired[5].second);

    // Shortened below nextDrop: nothing falls until the cycle restarts.
    Cycle shortened;
    ASSERT_TRUE(load(dir, shortened.schedule, "3 10\n1 0 0 0.1 0.01\n2 0 0 0.1 0.02\n3 0 0 0.1 0.03\n"));
    shortened.advance(270);
    ASSERT_TRUE(load(dir, shortened.schedule, "1 10\n0 0 0 0.1 0.07\n"));
    shortened.advance(320);
    EXPECT_EQ(3u, shortened.fired.size());
    shortened.advance(20);
    ASSERT_EQ(4u, shortened.fired.size());
    EXPECT_EQ(7.0f, shortened.fired[3].second);
}

TEST(DropSchedule, BadFilesKeepThePreviousSchedule)
{
    struct Case {
        const char* name;
        const char* text; // nullptr: the file is missing; "fifo": a FIFO with no writer stands there
        std::string message;
    };
    const std::string kept = "; keeping the previous schedule\n";
    const Case cases[] = {
        {"missing", nullptr, ": No such file or directory" + kept},
        {"FIFO", "fifo", ": is not a regular file" + kept},
        {"empty", "", ": ends before entry 1" + kept},
        {"short", "2 10\n0 0.5 0.5 0.04 0.01\n5 0.3", ": ends before entry 10" + kept},
        {"not a number", "2 10\n0 0.5 0.5 wide 0.01\n", ": entry 6 is not a number" + kept},
        {"zero period", "1 0\n0 0.5 0.5 0.04 0.01\n", ": the period (entry 2) is not above 0" + kept},
        {"negative period", "1 -3\n0 0.5 0.5 0.04 0.01\n", ": the period (entry 2) is not above 0" + kept},
        {"period beyond an hour", "1 1e30\n0 0.5 0.5 0.04 0.01\n",
         ": the period (entry 2) is 1e+30, above the limit of 3600" + kept},
        {"too many drops", "2000000 10\n0 0.5 0.5 0.04 0.01\n",
         ": the drop count (entry 1) is 2000000, above the limit of " + std::to_string(DropSchedule::maxDrops) + kept},
        {"radius beyond the grid", "2 10\n0 0.5 0.5 0.04 0.01\n1 0.5 0.5 7 0.01\n",
         ": drop 2: the radius (entry 11) is 7, above the limit of 1" + kept},
        {"negative radius", "1 10\n0 0.5 0.5 -0.04 0.01\n", ": drop 1: the radius (entry 6) is -0.04, below the limit of 0" + kept},
        {"huge strength", "1 10\n0.5 0.5 0.5 0.04 3e38\n",
         ": drop 1: the strength (entry 7) is 3e+38, above the limit of 0.25" + kept},
        {"huge dip", "1 10\n0.5 0.5 0.5 0.04 -3e38\n",
         ": drop 1: the strength (entry 7) is -3e+38, below the limit of -0.25" + kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Cycle run;
        ASSERT_TRUE(load(dir, run.schedule, "1 2\n0.5 0.5 0.5 0.04 0.01\n"));
        run.advance(30);
        const float clock = run.schedule.dropTime;
        std::string out;
        const bool fifo = c.text && c.text == std::string("fifo");
        if (c.text && !fifo) {
            EXPECT_FALSE(load(dir, run.schedule, c.text, &out));
        } else {
            if (fifo) {
                ASSERT_EQ(0, mkfifo((dir.path() / "absent.txt").c_str(), 0600));
            }
            testing::internal::CaptureStdout();
            EXPECT_FALSE(run.schedule.load((dir.path() / "absent.txt").string()));
            out = testing::internal::GetCapturedStdout();
        }
        const std::string path = (dir.path() / (c.text && !fifo ? "drops.txt" : "absent.txt")).string();
        EXPECT_EQ(path + c.message, out);
        ASSERT_EQ(1u, run.schedule.drops.size());
        EXPECT_EQ(2.0f, run.schedule.period);
        EXPECT_EQ(clock, run.schedule.dropTime);
        run.advance(270); // to 5 s: the kept drop at 0.5 s of every 2 s cycle fell three times
        EXPECT_EQ(3u, run.fired.size());
    }
}

TEST(DropSchedule, AcceptsEveryNumberUpToTheLimits)
{
    std::string text = std::to_string(DropSchedule::maxDrops) + " 3600\n";
    for (int i = 0; i < DropSchedule::maxDrops; ++i)
        text += std::to_string(i * 10) + " 0.5 0.5 " + (i % 2 ? "1" : "0") + (i % 2 ? " 0.25\n" : " -0.25\n");
    TempDir dir;
    DropSchedule schedule;
    std::string out;
    EXPECT_TRUE(load(dir, schedule, text, &out)) << out;
    EXPECT_EQ(static_cast<std::size_t>(DropSchedule::maxDrops), schedule.drops.size());
    EXPECT_EQ(DropSchedule::maxPeriod, schedule.period);
}

TEST(DropSchedule, NeverReadScheduleDoesNotPoisonTheClock)
{
    // Before any file was accepted the period is 0: the clock must stay a number.
    Cycle run;
    run.advance(100);
    EXPECT_TRUE(std::isfinite(run.schedule.dropTime));
    EXPECT_TRUE(run.fired.empty());
}
