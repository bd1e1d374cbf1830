/*
 * Checks how the capture tool's command line becomes a CaptureOptions, and the exact error text
 * when it does not. The tests go through a local helper that builds an argv as main would receive
 * it. Accepted lines are checked field by field, rejected ones by their message.
 */
#include "CaptureOptions.h"

#include <gtest/gtest.h>

#include <set>

#include <string>
#include <vector>

namespace {

// Takes the arguments by value because argv needs writable strings that live through the call. The
// program name goes in first: inserting it later could move the strings and leave the collected
// pointers dangling.
bool parse(std::vector<std::string> args, CaptureOptions& options, std::string& error)
{
    args.insert(args.begin(), "corvanel-capture");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    return CaptureOptions::parse(static_cast<int>(argv.size()), argv.data(), options, error);
}

// The free camera value reads as x, y, z, yaw, pitch. Flags without a value stand between options
// that take one, so a flag that swallowed its neighbour would be noticed.
TEST(CaptureOptions, ReadsEveryOption)
{
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--size", "320x180", "--frames", "12", "--frame-time", "0.02", "--write", "3,11", "--wireframe",
                       "4,5", "--out", "shots", "--camera", "free:1,2.5,-3,90,-45", "--profile", "--gl-debug", "--panel",
                       "--view", "water-normal"},
                      options, error))
        << error;
    EXPECT_EQ(options.width, 320);
    EXPECT_EQ(options.height, 180);
    EXPECT_EQ(options.frames, 12);
    EXPECT_FLOAT_EQ(options.frameTime, 0.02f);
    EXPECT_EQ(options.outDir, "shots");
    EXPECT_TRUE(options.freeCamera);
    EXPECT_EQ(options.position, glm::vec3(1, 2.5f, -3));
    EXPECT_FLOAT_EQ(options.yaw, 90);
    EXPECT_FLOAT_EQ(options.pitch, -45);
    EXPECT_TRUE(options.profile);
    EXPECT_TRUE(options.glDebug);
    EXPECT_TRUE(options.panel);
    EXPECT_EQ(options.view, BufferView::WaterNormal);
    EXPECT_TRUE(options.writes(3));
    EXPECT_TRUE(options.writes(11));
    EXPECT_FALSE(options.writes(4));
    EXPECT_EQ(options.wireframeFrames, (std::set<int>{4, 5}));
}

// Frames count from 0, so with 5 frames the last is 4. Asking for all of them replaces that
// default.
TEST(CaptureOptions, WritesTheLastFrameUnlessToldOtherwise)
{
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--frames", "5", "--camera", "path:7.5"}, options, error)) << error;
    EXPECT_FALSE(options.freeCamera);
    EXPECT_FLOAT_EQ(options.pathTime, 7.5f);
    EXPECT_TRUE(options.writes(4));
    EXPECT_FALSE(options.writes(3));

    CaptureOptions all;
    ASSERT_TRUE(parse({"--write", "all"}, all, error));
    EXPECT_TRUE(all.writes(0));
    EXPECT_TRUE(all.writes(29));
}

TEST(CaptureOptions, RejectsBadValuesNamingTheOption)
{
    // Each case is one option with one bad value, since the loop builds the message from both.
    // Final is refused because view names are matched by case, and all is good for --write but not
    // for --wireframe.
    const std::vector<std::vector<std::string>> cases = {
        {"--size", "320"},         {"--size", "0x180"},       {"--size", "320x180x2"},
        {"--frames", "0"},         {"--frames", "ten"},       {"--frame-time", "-1"},
        {"--write", "1,x"},        {"--write", "-2"},         {"--wireframe", "all"},         {"--camera", "free:1,2,3"},
        {"--camera", "orbit:1"},   {"--camera", "path:soon"}, {"--out", ""},
        {"--view", "normals"},     {"--view", "Final"},       {"--view", ""},
    };
    for (const auto& args : cases) {
        CaptureOptions options;
        std::string error;
        EXPECT_FALSE(parse(args, options, error)) << args[0] << " " << args[1];
        EXPECT_EQ(error, "corvanel-capture: bad value for " + args[0] + ": '" + args[1] + "'");
    }
    CaptureOptions options;
    std::string error;
    EXPECT_FALSE(parse({"--colour", "red"}, options, error));
    EXPECT_EQ(error, "corvanel-capture: unknown option --colour");
    // An option at the very end has no value left to read, which gets a message of its own.
    EXPECT_FALSE(parse({"--frames"}, options, error));
    EXPECT_EQ(error, "corvanel-capture: --frames needs a value (or is unknown)");
}

// The order of this list matters: the index of a name is cast to the enumerator it must select, so
// caustics at index 10 must parse to view 10.
TEST(CaptureOptions, EveryViewIsNamedOnTheCommandLine)
{
    const std::vector<std::string> names = {"final",       "position",    "normal",   "albedo", "water-position",
                                            "water-normal", "water-albedo", "environment", "ssao", "ssao-blur",
                                            "caustics",    "sky",         "shadow-cube"};
    // Fails when a view is added or removed without updating the list.
    ASSERT_EQ(names.size(), static_cast<std::size_t>(BufferView::viewCount));
    for (std::size_t i = 0; i < names.size(); ++i) {
        CaptureOptions options;
        std::string error;
        ASSERT_TRUE(parse({"--view", names[i]}, options, error)) << error;
        EXPECT_EQ(options.view, static_cast<BufferView::View>(i)) << names[i];
        // The reverse lookup must return the spelling the command line accepts.
        EXPECT_EQ(BufferView::name(options.view), names[i]);
    }
}

} // namespace
