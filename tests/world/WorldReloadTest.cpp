/*
 * Checks how World reads, applies and saves the swarm parameters in assets/swarm.txt, and how its
 * objects are placed and moved afterwards. Most tests run in a fixture whose working directory is
 * a temporary folder: they write a swarm file there, trigger a reload, and compare the captured
 * stdout and the object lists with expected values. World's state is static and therefore shared
 * between tests, so the fixture resets it before each one and clears it afterwards. Exact
 * comparisons of positions rely on the random generator restarting from the same state whenever it
 * is assigned a fresh Random().
 */
#include "model/DirLight.h"
#include "model/GameObject.h"
#include "support/TempDir.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Twelve entries whose order matters: values are assigned by position, and the text after each
// number is only a remark.
const char* const defaultSwarmFile = "1 // collision_radius\n3 // view_radius\n12 // center_radius\n"
                                     "5 // predator_radius\n0.7 // collision_influence\n"
                                     "0.15 // velocity_influence\n0.15 // position_influence\n"
                                     "2 // center_influence\n0.3 // predator_influence\n5 // acceleration\n"
                                     "5 // max_speed\n50 // swarm_size\n";

// Wraps the expected values in the frame a successful reload prints, so that a whole captured
// output can be compared at once.
std::string echo(const char* values)
{
    return std::string("----------------\nReload World\n") + values + "----------------\n";
}

// Ten of the twelve entries: predator_radius and predator_influence are not echoed, so a test that
// cares about them must look at World::parameters.
const char* const defaultEcho = "collision_radius 1\nview_radius 3\ncenter_radius 12\ncollision_influence 0.7\n"
                                "velocity_influence 0.15\nposition_influence 0.15\ncenter_influence 2\n"
                                "acceleration 5\nmax_speed 5\nswarm_size 50\n";

// The world's logic with models that hold nothing: objects are placed and steered without GL.
class WorldReload : public testing::Test {
protected:
    // Must stay declared before cwd: members are built in order and cwd's initializer calls
    // dir.path(). Destruction runs in reverse, so cwd goes first.
    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};

    void SetUp() override
    {
        // The keys have to exist for objects to be created by name; the null models behind them
        // are enough because nothing is drawn.
        World::animatedModelMap = {{"whiteshark", nullptr}, {"fish", nullptr}};
        World::staticModelMap = {{"ground", nullptr}, {"crate", nullptr}, {"sphere", nullptr}};
        World::parameters = SwarmParameters{};
        World::random = Random();
        World::worldTime = 0.0f;
        World::reload_world = false;
    }
    void TearDown() override
    {
        // Clearing World removes the objects but leaves the model maps filled, so those are
        // emptied separately.
        World::clear();
        World::animatedModelMap.clear();
        World::staticModelMap.clear();
    }

    // Returns what the reload printed. GoogleTest allows one stdout capture at a time, so do not
    // call this while another capture is open.
    std::string reloadWith(const std::string& swarmFile)
    {
        dir.write("assets/swarm.txt", swarmFile);
        testing::internal::CaptureStdout();
        World::reload();
        return testing::internal::GetCapturedStdout();
    }

    // Copies the positions in swarm order, so the result stays usable after a reload has destroyed
    // the fish it came from.
    static std::vector<glm::vec3> fishPositions()
    {
        std::vector<glm::vec3> positions;
        for (const GameObject* fish : World::swarm)
            positions.push_back(fish->position);
        return positions;
    }
};

} // namespace

TEST(ReadNum, ReadsANumberAndSkipsItsComment)
{
    // The second entry uses ## instead of slashes: whatever follows the number on its line is
    // skipped, not just one comment style.
    std::istringstream in("0.7 // collision_influence\n-3 ## name\n12\n");
    float value = 42.0f;
    ASSERT_TRUE(read_num(in, value));
    EXPECT_FLOAT_EQ(0.7f, value);
    ASSERT_TRUE(read_num(in, value));
    EXPECT_FLOAT_EQ(-3.0f, value);
    // A last entry without its comment still counts; then the file has ended.
    ASSERT_TRUE(read_num(in, value));
    EXPECT_FLOAT_EQ(12.0f, value);
    // Both kinds of failure return false; eof() is what tells a file that has ended from an entry
    // that is not a number.
    EXPECT_FALSE(read_num(in, value));
    EXPECT_TRUE(in.eof());
    EXPECT_FLOAT_EQ(12.0f, value) << "a failed read must leave the value alone";

    // Since C++11 a failed numeric extraction stores zero in its target, so value can only stay 12
    // here if read_num does not extract straight into it.
    std::istringstream notANumber("abc // name\n");
    EXPECT_FALSE(read_num(notANumber, value));
    EXPECT_FALSE(notANumber.eof());
    EXPECT_FLOAT_EQ(12.0f, value);
}

TEST_F(WorldReload, EchoesTheParametersAndBuildsTheScene)
{
    EXPECT_EQ(echo(defaultEcho), reloadWith(defaultSwarmFile));

    // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it
    // is empty.
    ASSERT_EQ(1u, World::predators.size());
    const GameObject* shark = World::predators[0];
    EXPECT_EQ(glm::vec3(0.0f, -8.0f, 0.0f), shark->position);
    EXPECT_EQ(glm::vec3(1.0f, 0.0f, 1.0f), shark->velocity);
    EXPECT_FLOAT_EQ(0.4f, shark->scale);
    EXPECT_TRUE(shark->animated);

    ASSERT_EQ(50u, World::swarm.size());
    for (const GameObject* fish : World::swarm) {
        EXPECT_FALSE(fish->animated);
        EXPECT_FLOAT_EQ(0.2f, fish->scale);
        EXPECT_EQ(glm::vec3(0.0f), fish->velocity);
        // Fifty fish are spread over a cube of side 5 centred on the origin, which is 0.4 fish per
        // cubic unit.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(fish->position[axis], -2.5f);
            EXPECT_LE(fish->position[axis], 2.5f);
        }
    }
    // The 50 fish and the shark. Fish belong to this list although their animated flag is false,
    // so the list means "moved by update", not "has an animation".
    EXPECT_EQ(51u, World::animatedObjects.size());
    ASSERT_EQ(1u, World::staticObjects.size());
    EXPECT_EQ(glm::vec3(0.0f, -14.033334f, 0.0f), World::staticObjects[0]->position);
    EXPECT_FLOAT_EQ(0.9666666f, World::staticObjects[0]->scale);
}

TEST_F(WorldReload, ReloadReplacesEveryObjectAndContinuesTheSequence)
{
    reloadWith(defaultSwarmFile);
    const std::vector<glm::vec3> first = fishPositions();
    // Mark what exists now; nothing marked may be left after the next reload.
    for (GameObject* object : World::animatedObjects)
        object->animationTime = 99.0f;
    World::staticObjects[0]->animationTime = 99.0f;

    // The remarks are deliberately meaningless, to show that they are not used to match values to
    // parameters. The last entry, 20.9, is cut to 20 fish rather than rounded to 21.
    const std::string edited = "0.5 // aa\n2 // bb\n10 // cc\n4 // dd\n1 // ee\n0.1 // ff\n0.2 // gg\n3 // hh\n"
                               "0.4 // ii\n6 // jj\n7 // kk\n20.9 // ll\n";
    EXPECT_EQ(echo("collision_radius 0.5\nview_radius 2\ncenter_radius 10\ncollision_influence 1\n"
                   "velocity_influence 0.1\nposition_influence 0.2\ncenter_influence 3\nacceleration 6\n"
                   "max_speed 7\nswarm_size 20\n"),
              reloadWith(edited));
    // The fourth and ninth entries, which the echo block does not show.
    EXPECT_FLOAT_EQ(4.0f, World::parameters.predator_radius);
    EXPECT_FLOAT_EQ(0.4f, World::parameters.predator_influence);
    EXPECT_EQ(1u, World::predators.size());
    EXPECT_EQ(20u, World::swarm.size());
    EXPECT_EQ(21u, World::animatedObjects.size());
    EXPECT_EQ(1u, World::staticObjects.size());
    for (const auto* list : {&World::animatedObjects, &World::staticObjects})
        for (const GameObject* object : *list)
            EXPECT_EQ(0.0f, object->animationTime);

    // The generator continues: the new fish are not the first 20 of before ...
    const std::vector<glm::vec3> second = fishPositions();
    // Cut to 20 because vectors of different lengths would be unequal whatever the positions were.
    EXPECT_NE(std::vector<glm::vec3>(first.begin(), first.begin() + 20), second);
    // ... but a fresh run places them exactly as the first run did.
    World::random = Random();
    reloadWith(defaultSwarmFile);
    EXPECT_EQ(first, fishPositions());
}

TEST_F(WorldReload, ABigSwarmKeepsTheDefaultFishAndFillsTheBox)
{
    reloadWith(defaultSwarmFile);
    const std::vector<glm::vec3> defaults = fishPositions();

    World::random = Random();
    std::string big = defaultSwarmFile;
    // Searching for the number together with its remark pins the right entry; the 2 is the length
    // of "50".
    big.replace(big.find("50 // swarm_size"), 2, "10000");
    reloadWith(big);
    ASSERT_EQ(10000u, World::swarm.size());
    const std::vector<glm::vec3> placed = fishPositions();
    // A bigger swarm needs a bigger volume, yet the first fifty fish must stay where the default
    // file puts them, so the wider range may only apply to later fish.
    EXPECT_EQ(defaults, std::vector<glm::vec3>(placed.begin(), placed.begin() + 50));
    // At 0.4 fish per cubic unit, 10000 fish need 25000 cubic units, a cube of side 29.2 or about
    // 14.6 each way. That exceeds the box's 12, so the box wins; the lower bound of 11.9 shows
    // that it is used right up to its faces.
    float reach = 0.0f;
    for (const glm::vec3 p : placed)
        reach = std::max({reach, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    // Ten thousand fish at the default's density would need a 29-unit cube: they get the box.
    EXPECT_LE(reach, 12.0f);
    EXPECT_GT(reach, 11.9f);
}

// Eleven entries of 2, the file without its swarm_size.
std::string elevenEntries()
{
    std::string file;
    for (int i = 1; i <= 11; ++i)
        file += "2 // e" + std::to_string(i) + "\n";
    return file;
}

// Takes the size as text so that tests can pass forms an int could not carry, such as "1e9",
// "-1e30" or a fraction.
std::string withSwarmSize(const std::string& size)
{
    return elevenEntries() + size + " // swarm_size\n";
}

TEST_F(WorldReload, RefusedFilesKeepTheParametersAndTheSwimmingSwarm)
{
    struct Case {
        const char* name;
        std::string file; // "-": no file at all; "fifo": a FIFO with no writer
        std::string problem;
    };
    // The malformed file also stops after eight entries, but the error names entry 7: the first
    // problem met in reading order is the one reported.
    const Case cases[] = {
        {"missing file", "-", "No such file or directory"},
        {"FIFO in its place", "fifo", "is not a regular file"},
        {"malformed entry",
         "2 // aa\n2 // bb\n2 // cc\n2 // dd\n2 // ee\n2 // ff\nfast // position_influence\n2 // hh\n",
         "entry 7 (position_influence) is not a number"},
        {"short file", elevenEntries(), "ends before entry 12 (swarm_size)"},
        {"more fish than served", withSwarmSize("2000000000"),
         "entry 12 (swarm_size) is 2000000000, above the limit of " + std::to_string(Swarm::maxSwarmSize)},
        // Read as a float this would round to 2^31 and be called out of int's range.
        {"largest int", withSwarmSize("2147483647"),
         "entry 12 (swarm_size) is 2147483647, above the limit of " + std::to_string(Swarm::maxSwarmSize)},
        {"beyond int", withSwarmSize("-1e30"), "entry 12 (swarm_size) is -1e+30, below the limit of -2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an accepted file. Its max_speed of 9 appears in none of the
        // refused files, so a value leaking from one of them would show.
        reloadWith("1 // aa\n3 // bb\n12 // cc\n5 // dd\n0.7 // ee\n0.15 // ff\n0.15 // gg\n2 // hh\n0.3 // ii\n"
                   "5 // jj\n9 // max_speed\n3 // swarm_size\n");
        // Lets the fish swim first, so that the positions compared below are those of a swarm in
        // motion and not its initial placement.
        World::update(0.05f);
        // A copy of the pointers: finding the same addresses in the same order later means the
        // objects were kept.
        const std::vector<GameObject*> objects = World::animatedObjects;
        const std::vector<glm::vec3> positions = fishPositions();

        const std::filesystem::path file = dir.path() / "assets/swarm.txt";
        // The accepted file has to go first, since mkfifo fails when the path already exists.
        std::filesystem::remove(file);
        if (c.file == "fifo") {
            // Opening a FIFO for reading blocks until a writer appears, so the file type has to be
            // checked before a plain open; otherwise the test would hang here.
            ASSERT_EQ(0, mkfifo(file.c_str(), 0600));
        } else if (c.file != "-") {
            dir.write("assets/swarm.txt", c.file);
        }
        testing::internal::CaptureStdout();
        World::reload();
        EXPECT_EQ("assets/swarm.txt: " + c.problem + "; keeping the previous swarm\n",
                  testing::internal::GetCapturedStdout())
            << "one line and no echo block";
        EXPECT_FLOAT_EQ(9.0f, World::parameters.max_speed) << "no entry is taken from a refused file";
        EXPECT_FLOAT_EQ(2.0f, World::parameters.center_influence);
        EXPECT_EQ(3, World::parameters.swarm_size);
        EXPECT_EQ(objects, World::animatedObjects) << "the fish were destroyed and placed anew";
        EXPECT_EQ(positions, fishPositions());
        // The next case writes to this path again, and opening a leftover FIFO for writing would
        // block without a reader.
        std::filesystem::remove(file);
    }
}

TEST_F(WorldReload, TheLargestSwarmAllowedIsPlaced)
{
    // The fraction is dropped before the limit matters: the maximum plus 0.9 counts as the maximum
    // and is accepted.
    reloadWith(withSwarmSize(std::to_string(Swarm::maxSwarmSize) + ".9"));
    EXPECT_EQ(Swarm::maxSwarmSize, World::parameters.swarm_size);
    EXPECT_EQ(static_cast<std::size_t>(Swarm::maxSwarmSize), World::swarm.size());
}

TEST_F(WorldReload, NoFishForACountOfZeroOrLess)
{
    // A negative count is a valid entry. It is stored and echoed as -4, and the predator and the
    // static object are still placed.
    EXPECT_EQ(echo("collision_radius 2\nview_radius 2\ncenter_radius 2\ncollision_influence 2\n"
                   "velocity_influence 2\nposition_influence 2\ncenter_influence 2\nacceleration 2\nmax_speed 2\n"
                   "swarm_size -4\n"),
              reloadWith(withSwarmSize("-4")));
    EXPECT_TRUE(World::swarm.empty());
    EXPECT_EQ(1u, World::predators.size());
    EXPECT_EQ(1u, World::staticObjects.size());
}

TEST_F(WorldReload, AFileRefusedAtStartUpStillPlacesTheScene)
{
    // No objects exist yet, so there is no swarm to keep. The scene is built from the current
    // parameters instead, and the unusual count of 4 shows that they were the source.
    World::parameters.swarm_size = 4;
    const std::string out = reloadWith(withSwarmSize("1e9"));
    // Position 0 means the refusal comes first, directly followed by the start of the echo block;
    // the values in that block are not compared.
    EXPECT_EQ(0u, out.find("assets/swarm.txt: entry 12 (swarm_size) is 1000000000, above the limit of " +
                           std::to_string(Swarm::maxSwarmSize) + "; "
                           "keeping the previous swarm\n----------------\nReload World\n"))
        << out;
    EXPECT_EQ(4u, World::swarm.size());
    EXPECT_EQ(1u, World::predators.size());
    EXPECT_EQ(1u, World::staticObjects.size());
}

TEST_F(WorldReload, UnknownModelKeyPrintsOneLineAndAddsNothing)
{
    reloadWith(defaultSwarmFile);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, World::addGameObject("kraken", true, glm::vec3(0.0f), 1.0f));
    EXPECT_EQ("Model name: 'kraken' not found!\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(51u, World::animatedObjects.size());
    EXPECT_EQ(1u, World::staticObjects.size());

    World::clear();
    for (const auto* list : {&World::animatedObjects, &World::staticObjects, &World::swarm, &World::predators})
        EXPECT_TRUE(list->empty());
    // Two animated and three static models: clear() drops the objects but keeps the models for the
    // next reload.
    EXPECT_EQ(5u, World::animatedModelMap.size() + World::staticModelMap.size());
}

TEST_F(WorldReload, UpdateAppliesARaisedReloadOnceThenMovesTheAnimatedObjects)
{
    reloadWith(defaultSwarmFile);
    // Copied by value, because the reload inside update destroys the object it is read from.
    const glm::vec3 groundBefore = World::staticObjects[0]->position;
    World::reload_world = true;
    testing::internal::CaptureStdout();
    // The first call performs the reload and lowers the flag, so the second only moves objects.
    // The reload comes before the movement: the new objects reach an animationTime of 1.0, which
    // takes both half-second frames.
    World::update(0.5f);
    World::update(0.5f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(echo(defaultEcho), out) << "exactly one echo block";
    EXPECT_FALSE(World::reload_world);
    EXPECT_FLOAT_EQ(1.0f, World::getTime());

    EXPECT_EQ(groundBefore, World::staticObjects[0]->position);
    for (const GameObject* object : World::animatedObjects)
        EXPECT_FLOAT_EQ(1.0f, object->animationTime);
    // The shark has moved by both frames' velocities from its start.
    EXPECT_NE(glm::vec3(0.0f, -8.0f, 0.0f), World::predators[0]->position);
}

TEST_F(WorldReload, AStallMovesTheSwarmByOneSecondInShortSteps)
{
    struct Motion {
        std::vector<glm::vec3> positions, velocities;
        std::vector<float> times;
        // Compares floats exactly, so two runs are equal only if they took the same steps with the
        // same step lengths.
        bool operator==(const Motion&) const = default;
    };
    // Restarts the generator and reloads before playing the frames, so that runs differ only in
    // their frame times.
    auto motionAfter = [this](const std::vector<float>& frames) {
        World::random = Random();
        reloadWith(defaultSwarmFile);
        for (float dt : frames)
            World::update(dt);
        Motion motion;
        for (const GameObject* object : World::animatedObjects) {
            motion.positions.push_back(object->position);
            motion.velocities.push_back(object->velocity);
            motion.times.push_back(object->animationTime);
        }
        return motion;
    };
    // A 3.4 s stall is caught up as one second of tenth-second steps, the rest let go; a long
    // frame below a second is cut alike, and a short one is a step of its own.
    EXPECT_TRUE(motionAfter({3.4f}) == motionAfter(std::vector<float>(10, 0.1f)));
    // Three is the fewest equal steps that keep each within a tenth of a second: 0.25 / 3 is about
    // 0.083, while two steps would be 0.125.
    EXPECT_TRUE(motionAfter({0.25f}) == motionAfter(std::vector<float>(3, 0.25f / 3.0f)));
    const Motion stalled = motionAfter({3.4f});
    for (float time : stalled.times)
        EXPECT_FLOAT_EQ(1.0f, time);
    // Also proves that the comparison can tell step sizes apart, without which the equalities
    // above would mean little.
    EXPECT_FALSE(motionAfter({0.05f}) == motionAfter({0.025f, 0.025f})) << "a short frame was cut";
}

TEST(WorldLight, LightSpaceMatrixPutsTheOriginOnePastTheNearPlane)
{
    DirLight light(glm::vec3(0.01f, -1.0f, 0.0f), glm::vec3(0.2f), glm::vec3(0.5f), glm::vec3(1.0f));
    // World holds a plain pointer to this local object, so it is set back to null before the light
    // goes out of scope.
    World::light = &light;
    const glm::vec4 clip = World::getLightSpaceMatrix() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    World::light = nullptr;
    // A w of 1 means the projection is orthographic, so clip.z can be read as depth without a
    // divide.
    EXPECT_FLOAT_EQ(1.0f, clip.w);
    // The eye is 2.0001 from the origin (the light leans by 0.01), so the depth is -26.9998 / 29.
    EXPECT_NEAR(-27.0f / 29.0f, clip.z, 1e-5f);
    EXPECT_NEAR(0.0f, clip.x, 1e-6f);
    EXPECT_NEAR(0.0f, clip.y, 1e-6f);
}

TEST_F(WorldReload, SavedParametersReadBackAsTheSameValuesInTheFilesFormat)
{
    // Fields not set below keep their defaults, which is where values such as 12 and 0.7 in the
    // expected text come from.
    SwarmParameters saved;
    saved.collision_radius = 0.1f;   // not exact in binary: must still read back bit for bit
    saved.view_radius = 1.0f / 3.0f;
    saved.center_influence = 2.0f;
    saved.max_speed = 12.5f;
    saved.swarm_size = 77;
    dir.write("assets/swarm.txt", "a file that is about to be replaced\n");
    ASSERT_TRUE(World::writeParameters("assets/swarm.txt", saved));

    std::ifstream in(dir.path() / "assets/swarm.txt");
    std::ostringstream text;
    text << in.rdbuf();
    // Floats are written with just enough digits to read back unchanged: 0.1 stays short, while a
    // third needs eight digits.
    EXPECT_EQ(text.str(), "0.1 // collision_radius\n0.33333334 // view_radius\n12 // center_radius\n"
                          "5 // predator_radius\n0.7 // collision_influence\n0.15 // velocity_influence\n"
                          "0.15 // position_influence\n2 // center_influence\n0.3 // predator_influence\n"
                          "5 // acceleration\n12.5 // max_speed\n77 // swarm_size\n");
    // Nothing is left beside it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "assets/swarm.txt.saving"));

    SwarmParameters read;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(World::readParameters("assets/swarm.txt", read));
    // Reading successfully is silent; the echo block belongs to the reload.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // EXPECT_EQ on purpose: EXPECT_FLOAT_EQ would accept values a few units in the last place
    // apart and miss a lossy round trip.
    EXPECT_EQ(read.collision_radius, saved.collision_radius);
    EXPECT_EQ(read.view_radius, saved.view_radius);
    EXPECT_EQ(read.max_speed, saved.max_speed);
    EXPECT_EQ(read.swarm_size, 77);
}

TEST_F(WorldReload, AFileThatCannotBeWrittenIsLeftAsItWas)
{
    dir.write("assets/swarm.txt", defaultSwarmFile);
    // A directory where the temporary file would go: neither it nor the file can be replaced.
    std::filesystem::create_directory(dir.path() / "assets/swarm.txt.saving");
    EXPECT_FALSE(World::writeParameters("assets/swarm.txt", SwarmParameters{}));
    std::ifstream in(dir.path() / "assets/swarm.txt");
    std::ostringstream text;
    text << in.rdbuf();
    // The old text survives in full, so the target must not be opened for writing before the
    // temporary file has succeeded.
    EXPECT_EQ(text.str(), defaultSwarmFile);
    // A missing folder is reported through the return value as well, not by an exception.
    EXPECT_FALSE(World::writeParameters("no-such-folder/swarm.txt", SwarmParameters{}));
}
