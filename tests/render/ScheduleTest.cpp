/*
 * Table-driven checks of the schedule code in MyTextureLoader, called without a loader object or a
 * GL context. One test looks up which entry is shown at a given time; the other parses schedule
 * text from a string stream and compares the verdict and the exact printed line. The schedule is
 * held as two parallel lists, durations and names, paired by index.
 */
#include "gpu/MyTextureLoader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// `entry` is a zero-based index into `durations`, whose items are lengths, not end times.
struct SelectionCase {
    std::vector<float> durations;
    float time;
    std::size_t entry;
};

} // namespace

TEST(Schedule, SelectsTheEntryShownAtATime)
{
    // Entry ends are running sums: {60, 30, 60} ends at 60, 90 and 150, so time 90 still gives
    // entry 1 and 90.01 gives entry 2.
    const SelectionCase cases[] = {
        {{30, 30}, 0, 0},
        {{30, 30}, 30, 0},       // a boundary belongs to the entry that ends there
        {{30, 30}, 30.001f, 1},
        {{30, 30}, 60, 1},
        {{30, 30}, 1000, 1},     // the last entry stays after the schedule ends
        {{30, 30}, -5, 0},
        {{0, 10}, 0, 0},         // a zero first duration still owns time 0 ...
        {{0, 10}, 0.0001f, 1},   // ... and nothing after it
        {{10, 0, 10}, 10, 0},
        {{10, 0, 10}, 10.001f, 2}, // a zero middle entry is never shown
        {{5}, 1e6f, 0},
        {{60, 30, 60}, 90, 1},
        {{60, 30, 60}, 90.01f, 2},
    };
    for (const SelectionCase& c : cases) {
        EXPECT_EQ(MyTextureLoader::selectEntry(c.durations, c.time), c.entry)
            << "durations of " << c.durations.size() << " entries, time " << c.time;
    }
}

namespace {

struct ParseCase {
    const char* text;
    bool accepted;
    // Compared whole, trailing newline included; empty for accepted text, which must print
    // nothing.
    const char* message; // the line printed when the text is refused
};

} // namespace

TEST(Schedule, ReadsCompleteSchedulesAndRefusesTheRest)
{
    // Entry numbers in the messages count from one: in "2\n30 day\n30" the second entry has its
    // duration but no name, so entry 2 is reported.
    const ParseCase cases[] = {
        {"2\n30 day\n30 night\n", true, ""},
        {"2 30 day 30 night", true, ""}, // line breaks carry no meaning
        {"0\n", true, ""},
        {"", false, "bg.txt: the entry count is missing or not a number; keeping the previous schedule\n"},
        {"two\n30 day\n", false, "bg.txt: the entry count is missing or not a number; keeping the previous schedule\n"},
        {"3\n30 day\n30 night\n", false, "bg.txt: ends after 2 of 3 entries; keeping the previous schedule\n"},
        {"2\n30 day\nlong night\n", false,
         "bg.txt: entry 2 has a duration that is not a number; keeping the previous schedule\n"},
        {"2\n30 day\n30", false, "bg.txt: entry 2 has no sky name; keeping the previous schedule\n"},
        {"5000\n30 day\n", false, "bg.txt: the entry count is 5000, above the limit of 4096; keeping the previous schedule\n"},
        {"2\n30 day\n-5 night\n", false,
         "bg.txt: entry 2: the duration is -5, below the limit of 0; keeping the previous schedule\n"},
        {"1\n1e30 day\n", false,
         "bg.txt: entry 1: the duration is 1e+30, above the limit of 3600; keeping the previous schedule\n"},
        {"2\n0 day\n3600 night\n", true, ""}, // both ends of the range
    };
    for (const ParseCase& c : cases) {
        std::istringstream in(c.text);
        std::vector<float> durations{1};
        std::vector<std::string> names{"kept"};
        // GoogleTest allows one stdout capture at a time, so each case must end its own before the
        // next begins.
        testing::internal::CaptureStdout();
        const bool accepted = MyTextureLoader::parseSchedule(in, "bg.txt", durations, names);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.text;
        EXPECT_EQ(accepted, c.accepted) << c.text;
        if (accepted) {
            EXPECT_EQ(durations.size(), names.size()) << c.text;
        }
    }
    std::istringstream in("2\n30 day\n15.5 night\n");
    std::vector<float> durations;
    std::vector<std::string> names;
    // ASSERT stops here on a refusal, so the lists are compared only after a successful parse.
    // 15.5 is exact in binary, which lets the floats be compared with ==.
    ASSERT_TRUE(MyTextureLoader::parseSchedule(in, "bg.txt", durations, names));
    EXPECT_EQ(durations, (std::vector<float>{30, 15.5f}));
    EXPECT_EQ(names, (std::vector<std::string>{"day", "night"}));
}
