#include "WaterFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include <cmath>
#include <regex>

namespace {

float maxAbsHeight(const std::vector<float>& texels)
{
    float m = 0.0f;
    for (size_t k = 0; k < texels.size(); k += 4)
        m = std::max(m, std::fabs(texels[k]));
    return m;
}

bool allFinite(const std::vector<float>& texels)
{
    return std::all_of(texels.begin(), texels.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

class WaterSimulation : public WaterFixture {};

TEST_F(WaterSimulation, ConstructionPrintsRegistersAndStartsAtRest)
{
    build();
    EXPECT_TRUE(std::regex_match(constructionOutput,
                                 std::regex("max global \\(total\\) work group counts x:\\d+ y:\\d+ z:\\d+\n"
                                            "256   256\n")))
        << constructionOutput;
    EXPECT_EQ(390150, water->indexCount);

    std::vector<std::string> watched;
    for (const WatchedFile* file : FileWatcher::files)
        watched.push_back(file->path.string());
    const std::vector<std::string> expected = {
        "assets/shaders/water/caustics.vert", "assets/shaders/water/caustics.frag",
        "assets/shaders/sky/environment.vert", "assets/shaders/sky/environment.frag",
        "assets/shaders/water/normal.comp",   "assets/shaders/water/update.comp",
        "assets/shaders/water/drop.comp",     "assets/shaders/water/step.comp",
        "assets/drops.txt"};
    EXPECT_EQ(expected, watched);

    for (const WaterTexture* texture : {water->current, water->next}) {
        EXPECT_EQ(256u, texture->width);
        const std::vector<float> texels = readBack(texture);
        EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](float v) { return v == 0.0f; }));
    }
}

TEST_F(WaterSimulation, DropRaisesTheSurfaceUnderItsCentreOnly)
{
    build();
    WaterTexture* before = water->current;
    water->addDrop(glm::vec2(0.5f, 0.25f), 0.05f, 0.01f);
    EXPECT_EQ(before, water->current) << "drops are stamped in place";
    const std::vector<float> state = readBack(water->current);

    EXPECT_FLOAT_EQ(0.01f, at(state, 256, 128, 64)); // the centre: the full strength
    const float halfway = at(state, 256, 128 + 6, 64); // d = 6/256, about half the radius
    EXPECT_GT(halfway, 0.002f);
    EXPECT_LT(halfway, 0.008f);
    EXPECT_EQ(0.0f, at(state, 256, 128 + 13, 64)); // d = 13/256, past the radius
    EXPECT_EQ(0.0f, at(state, 256, 128, 128));
    EXPECT_EQ(0.0f, at(state, 256, 128, 64, 1)) << "a drop changes the height, not the velocity";
}

TEST_F(WaterSimulation, WavesSpreadAndFade)
{
    build();
    water->addDrop(glm::vec2(0.5f, 0.5f), 0.04f, 0.01f);
    const float initial = maxAbsHeight(readBack(water->current));

    // 0.25 of the pool away from the drop: still at rest at first, reached within two seconds.
    auto farAway = [&] { return std::fabs(at(readBack(water->current), 256, 128 + 64, 128)); };
    EXPECT_EQ(0.0f, farAway());
    for (int step = 0; step < 120; ++step)
        water->stepSimulation();
    EXPECT_GT(farAway(), 1e-5f);

    for (int step = 0; step < 480; ++step)
        water->stepSimulation();
    const std::vector<float> late = readBack(water->current);
    ASSERT_TRUE(allFinite(late));
    EXPECT_LT(maxAbsHeight(late), 0.1f * initial) << "after ten seconds only a trace is left";
}

TEST_F(WaterSimulation, NormalsFollowTheSlopes)
{
    build();
    water->addDrop(glm::vec2(0.5f, 0.5f), 0.05f, 0.01f);
    water->updateNormals();
    const std::vector<float> state = readBack(water->current);
    // West of the centre the surface rises toward +x, so the normal leans to -x; north of it
    // (smaller j) the normal leans to -z. Heights are copied unchanged.
    EXPECT_LT(at(state, 256, 124, 128, 2), -0.05f);
    EXPECT_NEAR(0.0f, at(state, 256, 124, 128, 3), 1e-6f);
    EXPECT_LT(at(state, 256, 128, 124, 3), -0.05f);
    EXPECT_GT(at(state, 256, 132, 128, 2), 0.05f);
    EXPECT_EQ(0.0f, at(state, 256, 128, 128, 2)) << "flat at the top of the bump";
    EXPECT_EQ(0.0f, at(state, 256, 10, 10, 2));
    EXPECT_FLOAT_EQ(0.01f, at(state, 256, 128, 128, 0));
    // A slope of 1 (45 degrees) gives a normal x of -1/sqrt(2): check the scale on a ramp.
    const float slope = (at(state, 256, 125, 128) - at(state, 256, 123, 128)) / (2.0f / 256.0f);
    EXPECT_NEAR(-slope / std::sqrt(1.0f + slope * slope), at(state, 256, 124, 128, 2), 1e-4f);
}

class ScriptedWater : public WaterFixture {
protected:
    std::string dropScript() const override { return "1 10\n0 0.5 0.5 0.05 0.01\n"; }
};

TEST_F(ScriptedWater, UpdateRunsOnlyWholeStepsThenTheNormals)
{
    build();
    WaterTexture* first = water->current;
    water->update(0.01f);
    EXPECT_EQ(first, water->current) << "no pass below one step";
    EXPECT_EQ(0.0f, maxAbsHeight(readBack(water->current)));

    // One step: one pass for the drop at time 0, the update and the normals.
    water->update(0.01f);
    EXPECT_NE(first, water->current);
    const std::vector<float> state = readBack(water->current);
    EXPECT_GT(at(state, 256, 128, 128), 0.005f);
    EXPECT_LT(at(state, 256, 124, 128, 2), 0.0f) << "the normal pass ran after the step";
    EXPECT_NEAR(0.02f - 1.0f / 60.0f, water->steps.accumulator, 1e-6f);
}

TEST_F(ScriptedWater, CountedStepsRunBeforeAnythingElseTouchesTheState)
{
    build();
    WaterTexture* first = water->current;
    water->countSteps(0.02f);
    EXPECT_EQ(first, water->current) << "counted, not run yet";

    // The drop asked for after the count lands on the stepped water: at full strength, not
    // moved on by the step.
    water->addDrop(glm::vec2(0.5f, 0.25f), 0.05f, 0.01f);
    EXPECT_FLOAT_EQ(1.0f / 60.0f, water->schedule.dropTime);
    const std::vector<float> state = readBack(water->current);
    EXPECT_FLOAT_EQ(0.01f, at(state, 256, 128, 64));
    EXPECT_GT(at(state, 256, 128, 128), 0.005f) << "the scripted drop of the counted step";

    WaterTexture* stepped = water->current;
    water->runDueSteps();
    EXPECT_EQ(stepped, water->current) << "a counted step runs once";
}

TEST_F(ScriptedWater, ReloadFlagsRebuildAndReread)
{
    build();
    dir.write("assets/drops.txt", "2 4\n0 0.5 0.5 0.05 0.01\n1 0.2 0.2 0.03 0.005\n");
    water->reloadCompute = true;
    water->reloadDrops = true;
    testing::internal::CaptureStdout();
    water->update(0.0f);
    EXPECT_EQ("reload test computing shader\nreload drops\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(water->reloadCompute);
    EXPECT_FALSE(water->reloadDrops);
    EXPECT_EQ(2u, water->schedule.drops.size());
    EXPECT_EQ(4.0f, water->schedule.period);
}

TEST_F(ScriptedWater, BrokenComputeSourceSkipsItsPassWithoutGlErrors)
{
    dir.write("assets/shaders/water/update.comp", "#version 450 core\nthis is not glsl\n");
    {
        // The failed compile is reported through debug output as well; that one is expected.
        GlContext::ExpectErrors expected;
        build(); // the compiler's complaint goes to the captured construction output
    }
    EXPECT_NE(std::string::npos, constructionOutput.find("update.comp")) << constructionOutput;
    ASSERT_EQ(0u, water->stepShader->ID);
    // The drop pass still runs; the step program, which update.comp is a part of, is skipped
    // (the debug callback fails the test on any GL error).
    water->update(0.02f);
    EXPECT_GT(at(readBack(water->current), 256, 128, 128), 0.005f);

    // Saving a fixed source brings it back.
    std::filesystem::copy_file(sourceDir() / "assets/shaders/water/update.comp",
                               "assets/shaders/water/update.comp", std::filesystem::copy_options::overwrite_existing);
    water->reloadCompute = true;
    testing::internal::CaptureStdout();
    water->update(0.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(0u, water->stepShader->ID);
}

TEST_F(ScriptedWater, PausedWaterWaitsAndOneStepMovesItOnByExactlyOne)
{
    build();
    water->paused = true;
    WaterTexture* first = water->current;
    water->update(0.5f);
    EXPECT_EQ(first, water->current) << "no pass while paused";
    EXPECT_EQ(0.0f, water->steps.accumulator) << "paused time is not owed afterwards";
    EXPECT_EQ(0.0f, water->schedule.dropTime);

    // One step: the drop due at time 0, one update, the normals.
    water->stepOnce();
    EXPECT_FLOAT_EQ(1.0f / 60.0f, water->schedule.dropTime);
    const std::vector<float> state = readBack(water->current);
    EXPECT_GT(at(state, 256, 128, 128), 0.005f);
    EXPECT_LT(at(state, 256, 124, 128, 2), 0.0f) << "the normals follow the step";

    water->paused = false;
    water->update(0.02f);
    EXPECT_FLOAT_EQ(2.0f / 60.0f, water->schedule.dropTime);
}

TEST_F(WaterSimulation, FlatAgainStillsBothStateTextures)
{
    build();
    water->addDrop(glm::vec2(0.5f, 0.5f), 0.05f, 0.01f);
    for (int step = 0; step < 10; ++step)
        water->stepSimulation();
    water->updateNormals();
    ASSERT_GT(maxAbsHeight(readBack(water->current)), 0.0f);
    ASSERT_GT(maxAbsHeight(readBack(water->next)), 0.0f);

    water->flatten();
    for (const WaterTexture* texture : {water->current, water->next}) {
        const std::vector<float> texels = readBack(texture);
        EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](float v) { return v == 0.0f; }));
    }
    // Still water stays still.
    water->stepSimulation();
    EXPECT_EQ(0.0f, maxAbsHeight(readBack(water->current)));
}

namespace {

// Compute invocations run by the passes inside `run`: a dispatch over the grid costs the same
// count whatever its program does, so this counts passes.
GLuint computeInvocations(const std::function<void()>& run)
{
    return countedBy(GL_COMPUTE_SHADER_INVOCATIONS_ARB, run);
}

void clearToRest(WaterTexture* texture, float value = 0.0f)
{
    const GLfloat texel[4] = {value, value, value, value};
    glClearTexImage(texture->textureID, 0, GL_RGBA, GL_FLOAT, texel);
}

// Overlapping drops of every size (every tenth on the centre), some at the walls, one of
// radius 0 and some that dig.
std::vector<Drop> crowd(int count)
{
    std::vector<Drop> drops;
    for (int k = 0; k < count; ++k) {
        Drop drop;
        drop.center = k % 10 == 0 ? glm::vec2(0.5f) : glm::vec2(std::fmod(0.37f * k, 1.0f), std::fmod(0.61f * k + 0.1f, 1.0f));
        drop.radius = k == 3 ? 0.0f : 0.01f + 0.07f * std::fmod(0.29f * k, 1.0f);
        drop.strength = (k % 5 == 4 ? -0.004f : 0.01f) * (1.0f + 0.1f * static_cast<float>(k % 7));
        drops.push_back(drop);
    }
    return drops;
}

} // namespace

TEST_F(WaterSimulation, DropsOfOneStepGoInOnePassWithTheFieldOfOneByOne)
{
    build();
    const std::vector<Drop> drops = crowd(60);
    for (const Drop& drop : drops)
        water->addDrop(drop.center, drop.radius, drop.strength);
    const std::vector<float> oneByOne = readBack(water->current);

    clearToRest(water->current);
    // One pass over the 16 x 16 groups some drop reaches, each texel of them once.
    DropTiles reach;
    reach.sort(drops, 256, 256, 16, 16);
    EXPECT_EQ(256u * reach.reached.size(), computeInvocations([&] { water->addDrops(drops); }));
    const std::vector<float> together = readBack(water->current);

    float largest = 0.0f, difference = 0.0f;
    for (size_t k = 0; k < together.size(); ++k) {
        largest = std::max(largest, std::fabs(oneByOne[k]));
        difference = std::max(difference, std::fabs(together[k] - oneByOne[k]));
    }
    EXPECT_GT(largest, 0.02f) << "the drops overlap";
    EXPECT_LT(difference, 1e-6f);
}

namespace {

// One wave update and then the normals of the new heights, texel by texel on the CPU, the walls
// clamped: what the step program works out in blocks of 2 x 2 texels from gathered heights.
std::vector<float> referenceStep(const std::vector<float>& state, int size)
{
    const auto texel = [size](int i, int j) {
        return 4 * (static_cast<size_t>(std::clamp(j, 0, size - 1)) * size + static_cast<size_t>(std::clamp(i, 0, size - 1)));
    };
    const float dt = 1.0f / 60.0f;
    std::vector<float> next(state.size());
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const float height = state[texel(i, j)];
            const float average = 0.25f * (state[texel(i + 1, j)] + state[texel(i - 1, j)] + state[texel(i, j + 1)] +
                                           state[texel(i, j - 1)]);
            const float velocity = (state[texel(i, j) + 1] + (average - height) * (1.5f / dt)) * 0.998f;
            next[texel(i, j)] = (height + velocity * dt) * 0.999f;
            next[texel(i, j) + 1] = velocity;
        }
    }
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const int left = std::max(i - 1, 0), right = std::min(i + 1, size - 1);
            const int back = std::max(j - 1, 0), front = std::min(j + 1, size - 1);
            const float dhdx = (next[texel(right, j)] - next[texel(left, j)]) / (static_cast<float>(right - left) / size);
            const float dhdz = (next[texel(i, front)] - next[texel(i, back)]) / (static_cast<float>(front - back) / size);
            const glm::vec3 normal = glm::normalize(glm::vec3(-dhdx, 1.0f, -dhdz));
            next[texel(i, j) + 2] = normal.x;
            next[texel(i, j) + 3] = normal.z;
        }
    }
    return next;
}

// A state in which every texel differs from its neighbours in height and velocity.
std::vector<float> wavyState(int size)
{
    std::vector<float> state(4 * static_cast<size_t>(size) * size);
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            float* t = &state[4 * (static_cast<size_t>(j) * size + i)];
            t[0] = 0.01f * std::sin(0.37f * i + 0.013f * j * j) + 0.002f * static_cast<float>((i * 7 + j * 3) % 5);
            t[1] = 0.2f * std::cos(0.23f * i - 0.41f * j);
            t[2] = 0.5f; // normals the step replaces
            t[3] = -0.5f;
        }
    }
    return state;
}

} // namespace

// Every texel differs from its neighbours, so a neighbour taken from the wrong side, a wall not
// clamped or a block written at the wrong place shows; 251 texels leave the last block and the
// last groups partly outside the grid.
TEST_F(WaterSimulation, StepMatchesTheTexelByTexelUpdateAndNormalsUpToTheWalls)
{
    for (const int size : {256, 251}) {
        SCOPED_TRACE(size);
        build(static_cast<unsigned int>(size));
        const std::vector<float> state = wavyState(size);
        glTextureSubImage2D(water->current->textureID, 0, 0, 0, size, size, GL_RGBA, GL_FLOAT, state.data());
        const std::vector<float> expected = referenceStep(state, size);
        water->stepSimulation();
        const std::vector<float> stepped = readBack(water->current);
        ASSERT_EQ(expected.size(), stepped.size());
        float worst[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t k = 0; k < stepped.size(); ++k)
            worst[k % 4] = std::max(worst[k % 4], std::fabs(stepped[k] - expected[k]));
        // Float rounding of the same sums (velocities reach about 3, slopes about 1).
        EXPECT_LT(worst[0], 1e-6f) << "height";
        EXPECT_LT(worst[1], 2e-5f) << "velocity";
        EXPECT_LT(worst[2], 1e-5f) << "normal x";
        EXPECT_LT(worst[3], 1e-5f) << "normal z";
        FileWatcher::stop();
        water.reset();
    }
}

namespace {

Drop dropAt(float x, float y, float radius, float strength)
{
    Drop drop;
    drop.center = glm::vec2(x, y);
    drop.radius = radius;
    drop.strength = strength;
    return drop;
}

} // namespace

// A step with drops is one pass that adds the drops to every height it reads. Against the drop
// pass and then the step, over several steps of a moving surface: a drop at a wall, one in a
// corner and one beyond the opposite corner, one just over the edge of a 16 x 16 group and one
// just short of the next (the step reads two texels past its own), one from outside reaching
// in, one reaching nothing, a crowd that overlaps and digs, and drops past the bounds; 251
// texels leave the last groups partly outside the grid.
TEST_F(WaterSimulation, StepWithDropsIsTheDropPassThenTheStepTexelByTexel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int size : {256, 251}) {
        SCOPED_TRACE(size);
        build(static_cast<unsigned int>(size));
        const float texel = 1.0f / static_cast<float>(size);
        std::vector<Drop> overlapping = crowd(40);
        overlapping.resize(12);
        const std::vector<std::vector<Drop>> steps = {
            {dropAt(0.0f, 0.5f, 0.03f, 0.01f)},
            {dropAt(0.0f, 0.0f, 0.05f, 0.008f), dropAt(1.0f + texel, 1.0f + texel, 0.04f, -0.004f)},
            {},
            {dropAt(17.5f * texel, 0.3f, 2.0f * texel, 0.01f), dropAt(0.6f, 45.5f * texel, 2.4f * texel, 0.01f)},
            {dropAt(-0.01f, 0.7f, 0.02f, 0.006f), dropAt(-0.5f, 0.5f, 0.1f, 0.01f)},
            {dropAt(-0.5f, 0.5f, 0.1f, 0.01f)},
            overlapping,
            {dropAt(0.5f, 0.5f, 0.03f, 3e38f), dropAt(0.2f, 0.8f, 0.03f, nan), dropAt(0.8f, 0.2f, 0.03f, -0.3f)},
            {dropAt(0.3f, 0.3f, 0.05f, 0.01f)},
            crowd(40), // more than a few in one group: the drop pass, then the step
        };
        const GLuint onePass = computeInvocations([&] { water->stepSimulation(); });
        const std::vector<float> start = wavyState(size);

        glTextureSubImage2D(water->current->textureID, 0, 0, 0, size, size, GL_RGBA, GL_FLOAT, start.data());
        std::vector<std::vector<float>> twoPasses;
        for (const std::vector<Drop>& drops : steps) {
            water->addDrops(drops);
            water->stepSimulation();
            twoPasses.push_back(readBack(water->current));
        }

        glTextureSubImage2D(water->current->textureID, 0, 0, 0, size, size, GL_RGBA, GL_FLOAT, start.data());
        for (size_t step = 0; step < steps.size(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const GLuint invocations = computeInvocations([&] { water->stepWith(steps[step]); });
            if (step + 1 < steps.size())
                EXPECT_EQ(onePass, invocations);
            else
                EXPECT_LT(onePass, invocations);
            const std::vector<float> folded = readBack(water->current);
            const std::vector<float>& expected = twoPasses[step];
            ASSERT_EQ(expected.size(), folded.size());
            size_t differ = 0, first = 0;
            for (size_t k = 0; k < folded.size(); ++k) {
                if (folded[k] != expected[k] && !(std::isnan(folded[k]) && std::isnan(expected[k])))
                    first = differ++ == 0 ? k : first;
            }
            EXPECT_EQ(0u, differ) << "first at texel (" << first / 4 % size << ", " << first / 4 / size
                                  << ") channel " << first % 4 << ": " << folded[first] << " instead of "
                                  << expected[first];
        }
        EXPECT_GT(maxAbsHeight(twoPasses.back()), 0.05f) << "the drops made waves";
        FileWatcher::stop();
        water.reset();
    }
}

TEST_F(WaterSimulation, PassesRunOnlyWhereTheyWrite)
{
    build();
    // The waves and the normals: one pass over the grid, an invocation for each 2 x 2 texels.
    EXPECT_EQ(256u * 256u / 4, computeInvocations([&] { water->stepSimulation(); }));
    EXPECT_EQ(256u * 256u / 4, computeInvocations([&] { water->updateNormals(); }));
    // A drop inside one 16 x 16 group (texels 32 to 47) runs that group alone; one that reaches
    // no texel runs nothing.
    EXPECT_EQ(256u, computeInvocations([&] { water->addDrop(glm::vec2(40.0f / 256.0f), 3.0f / 256.0f, 0.01f); }));
    EXPECT_EQ(0u, computeInvocations([&] { water->addDrop(glm::vec2(-1.0f), 0.1f, 0.01f); }));
}

class CrowdedWater : public WaterFixture {
protected:
    // Five hundred drops due in the first step.
    std::string dropScript() const override
    {
        std::string script = "500 10\n";
        for (const Drop& drop : crowd(500))
            script += "0 " + std::to_string(drop.center.x) + " " + std::to_string(drop.center.y) + " " +
                      std::to_string(drop.radius) + " " + std::to_string(drop.strength) + "\n";
        return script;
    }
};

TEST_F(CrowdedWater, AStepOfManyDropsCostsTwoPasses)
{
    build();
    ASSERT_EQ(500u, water->schedule.drops.size());
    // Too many for the step to add them itself: all the drops in one pass where they reach,
    // then the wave update and the normals in one.
    DropTiles reach;
    reach.sort(water->schedule.drops, 256, 256, 16, 16);
    const GLuint stepPass = computeInvocations([&] { water->updateNormals(); });
    EXPECT_EQ(256u * reach.reached.size() + stepPass, computeInvocations([&] { water->update(0.02f); }));
    EXPECT_EQ(500, water->schedule.nextDrop);
    EXPECT_TRUE(allFinite(readBack(water->current)));
}

TEST_F(WaterSimulation, HugeDropsAndPoisonedStatesComeBackToCalmWater)
{
    build();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float strength;  // of one drop at the centre
        float poison;    // every channel of the state before it, 0 for a state at rest
    };
    for (const Case& c : {Case{"huge", 3e38f, 0.0f}, Case{"huge hole", -3e38f, 0.0f}, Case{"infinite", inf, 0.0f},
                          Case{"not a number", nan, 0.0f}, Case{"state of infinities", 0.01f, inf},
                          Case{"state of NaN", 0.01f, nan}}) {
        for (const bool oneStep : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (oneStep ? ", the drop in the step" : ", the drop before the step"));
        clearToRest(water->current, c.poison);
        Drop drop;
        drop.center = glm::vec2(0.5f, 0.5f);
        drop.radius = 0.04f;
        drop.strength = c.strength;
        if (oneStep) {
            water->stepWith({drop});
        } else {
            water->addDrops({drop});
            water->stepSimulation();
        }
        water->updateNormals();
        const std::vector<float> soon = readBack(water->current);
        ASSERT_TRUE(allFinite(soon)) << "after one step";
        EXPECT_LE(maxAbsHeight(soon), 0.25f);

        // One cycle of the schedule later, a plain drop shows as it would on calm water.
        for (int step = 0; step < 600; ++step)
            water->stepSimulation();
        const std::vector<float> calm = readBack(water->current);
        ASSERT_TRUE(allFinite(calm));
        const float before = at(calm, 256, 64, 64);
        water->addDrop(glm::vec2(0.25f, 0.25f), 0.04f, 0.01f);
        EXPECT_NEAR(0.01f, at(readBack(water->current), 256, 64, 64) - before, 1e-6f);
        }
    }
}

namespace {

std::string contents(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

// Both builds of the step program come from the same files: a save rebuilds both, and an edit
// that breaks either keeps both as they were, with one message naming the file.
TEST_F(ScriptedWater, BothStepProgramsAreRebuiltTogetherOrKept)
{
    build();
    const std::string stepSource = contents("assets/shaders/water/step.comp");
    struct Case {
        const char* file;
        std::string broken;
    };
    const Case cases[] = {
        {"assets/shaders/water/step.comp", stepSource + "#ifdef WATER_DROPS\nthis is not glsl\n#endif\n"},
        {"assets/shaders/water/update.comp", "#version 450 core\nthis is not glsl\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string original = contents(c.file);
        const unsigned int plain = water->stepShader->ID;
        const unsigned int withDrops = water->dropStepShader->ID;
        ASSERT_NE(0u, plain);
        ASSERT_NE(0u, withDrops);

        dir.write(c.file, c.broken);
        water->reloadCompute = true;
        testing::internal::CaptureStdout();
        {
            GlContext::ExpectErrors compilerLog;
            water->update(0.0f);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(std::string(c.file) + "\nERROR::SHADER_COMPILATION_ERROR")) << out;
        EXPECT_EQ(out.find("ERROR::"), out.rfind("ERROR::")) << "one message: " << out;
        EXPECT_EQ(plain, water->stepShader->ID);
        EXPECT_EQ(withDrops, water->dropStepShader->ID);
        // The kept programs still make a step with a drop in one pass.
        const GLuint onePass = computeInvocations([&] { water->stepSimulation(); });
        Drop drop;
        drop.center = glm::vec2(0.25f);
        drop.radius = 0.05f;
        drop.strength = 0.01f;
        EXPECT_EQ(onePass, computeInvocations([&] { water->stepWith({drop}); }));
        EXPECT_GT(at(readBack(water->current), 256, 64, 64), 0.005f);

        dir.write(c.file, original);
        water->reloadCompute = true;
        testing::internal::CaptureStdout();
        water->update(0.0f);
        EXPECT_EQ("reload test computing shader\n", testing::internal::GetCapturedStdout());
        EXPECT_NE(plain, water->stepShader->ID) << "rebuilt";
        EXPECT_NE(withDrops, water->dropStepShader->ID) << "rebuilt";
        EXPECT_NE(0u, water->dropStepShader->ID);
    }
}
