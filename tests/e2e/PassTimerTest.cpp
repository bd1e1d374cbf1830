/*
 * Checks the timer that measures render passes on the CPU and GPU. A scope times the block it
 * lives in, and takeFrame hands over the finished passes and empties the list.
 */
#include "render/PassTimer.h"

#include "support/GlContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class PassTimerTest : public testing::Test {
protected:
    void SetUp() override { GlContext::hidden(); }
    void TearDown() override
    {
        // The timer's state is static and outlives a test; switching it off and draining it keeps
        // leftovers out of the next one.
        PassTimer::setEnabled(false);
        PassTimer::takeFrame();
    }
};

TEST_F(PassTimerTest, DisabledScopesRecordNothing)
{
    PassTimer::setEnabled(false);
    {
        PassTimer::Scope t("geometry");
        glClear(GL_COLOR_BUFFER_BIT);
    }
    EXPECT_TRUE(PassTimer::takeFrame().empty());
}

TEST_F(PassTimerTest, ReportsPassesInOrderOnceEach)
{
    PassTimer::setEnabled(true);
    { PassTimer::Scope t("geometry"); glClear(GL_COLOR_BUFFER_BIT); }
    {
        PassTimer::Scope t("slow");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    { PassTimer::Scope t("lighting"); glClear(GL_COLOR_BUFFER_BIT); }

    const auto frame = PassTimer::takeFrame();
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0].pass, "geometry");
    EXPECT_EQ(frame[1].pass, "slow");
    EXPECT_EQ(frame[2].pass, "lighting");
    // sleep_for waits at least the time asked, so 20 ms is a firm lower bound.
    EXPECT_GE(frame[1].cpuMs, 20.0);
    for (const auto& sample : frame) {
        // Timestamps are taken in submission order, so no pass can end before it began.
        EXPECT_GE(sample.gpuMs, 0.0) << sample.pass;
        // A loose ceiling of 10 s, to catch a raw timestamp reported as a duration.
        EXPECT_LT(sample.gpuMs, 10000.0) << sample.pass;
    }
    // The next frame starts empty: the queries were read and deleted.
    EXPECT_TRUE(PassTimer::takeFrame().empty());
}

} // namespace
