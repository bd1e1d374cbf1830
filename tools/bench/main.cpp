// Costs of one swarm frame, one water frame, the caustics and one camera curve evaluation. The water and caustics
// benchmarks need a display (xvfb-run) and run in a scratch folder holding the repository's shader sources.
#include "app/FileWatcher.h"
#include "camera/CameraMovement.h"
#include "camera/Curve.h"
#include "model/DirLight.h"
#include "model/GameObject.h"
#include "water/Water.h"
#include "world/Random.h"
#include "world/World.h"
#include "world/Swarm.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace {

// A swarm as a reload places it (the shark below, the fish around the origin in a box that
// grows with their number), then left to swim for `seconds` of simulated time at 60 frames a
// second with the real update.
struct SwarmScene {
    std::vector<std::unique_ptr<GameObject>> owned;
    std::vector<GameObject*> fish, predators, all;
    Random random;
    std::vector<glm::vec3> positions, velocities; // the state every timed step starts from

    SwarmScene(int count, int seconds)
    {
        owned.push_back(std::make_unique<GameObject>(nullptr, true));
        owned.back()->position = glm::vec3(0.0f, -8.0f, 0.0f);
        owned.back()->velocity = glm::vec3(1.0f, 0.0f, 1.0f);
        predators.push_back(owned.back().get());
        for (int i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<GameObject>(nullptr, false));
            owned.back()->position = Swarm::placeFish(i, count, SwarmParameters{}.center_radius, random);
            fish.push_back(owned.back().get());
        }
        for (auto& object : owned)
            all.push_back(object.get());
        for (int frame = 0; frame < seconds * 60; ++frame)
            step();
        for (auto& object : owned) {
            positions.push_back(object->position);
            velocities.push_back(object->velocity);
        }
    }

    void step()
    {
        Swarm::steerAll(predators, fish, SwarmParameters{}, frameTime, random);
        Swarm::move(all, frameTime);
    }

    void restore()
    {
        for (size_t i = 0; i < owned.size(); ++i) {
            owned[i]->position = positions[i];
            owned[i]->velocity = velocities[i];
        }
    }

    static constexpr float frameTime = 1.0f / 60.0f;
};

// Warming a large swarm up takes a while; every run of a benchmark reuses the same scene.
SwarmScene& swarmScene(int count, int seconds)
{
    static std::map<std::pair<int, int>, std::unique_ptr<SwarmScene>> scenes;
    auto& scene = scenes[{count, seconds}];
    if (!scene)
        scene = std::make_unique<SwarmScene>(count, seconds);
    return *scene;
}

// One frame of the swarm: shark and fish steering, then movement, always from the same state.
// Arguments: fish count, seconds swum before (0: as placed, where the first fish are packed and
// nearly every pair of them is a neighbour; 10: spread through the box).
void swarmStep(benchmark::State& state)
{
    SwarmScene& scene = swarmScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.restore();
        state.ResumeTiming();
        scene.step();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(swarmStep)
    ->ArgsProduct({{50, 500, 2000, 10000, Swarm::maxSwarmSize}, {0, 10}})
    ->ArgNames({"fish", "swum"})
    ->Unit(benchmark::kMillisecond); // Time is the wall clock: the neighbour search runs on several threads

// The same frame with the reference scan, every fish against every other: the yardstick for
// the grid.
void swarmStepFullScan(benchmark::State& state)
{
    SwarmScene& scene = swarmScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.restore();
        state.ResumeTiming();
        for (GameObject* predator : scene.predators)
            Swarm::steerPredator(*predator, SwarmScene::frameTime, scene.random);
        for (GameObject* fish : scene.fish)
            Swarm::steerFish(*fish, scene.fish, scene.predators.front(), SwarmParameters{}, SwarmScene::frameTime);
        Swarm::move(scene.all, SwarmScene::frameTime);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(swarmStepFullScan)
    ->ArgsProduct({{2000}, {0, 10}})
    ->ArgNames({"fish", "swum"})
    ->Unit(benchmark::kMillisecond);

void write(const std::filesystem::path& path, const char* text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// An empty folder of its own under the temporary directory, the working directory while it
// lives (so the programs find their assets/ there); then the previous one again, and the folder
// is removed, also when a benchmark is skipped half way.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name)
        : path(std::filesystem::temp_directory_path() / name), previous(std::filesystem::current_path())
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path / "assets");
        std::filesystem::current_path(path);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path path;

private:
    const std::filesystem::path previous;
};

// A hidden window with an OpenGL 4.5 core context made current, or null after marking the
// benchmark skipped (no display, no such context).
GLFWwindow* openContext(benchmark::State& state)
{
    if (!glfwInit()) {
        state.SkipWithError("no display: run under xvfb-run");
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "bench", nullptr, nullptr);
    if (!window) {
        state.SkipWithError("no OpenGL 4.5 context");
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    glewInit();
    return window;
}

// `count` drops about the pool's centre, on a curve `reach` out whose turns along x and y
// follow `turns`, so that they spread over the surface without a random source.
std::vector<Drop> spreadDrops(int count, float reach, glm::vec2 turns, float radius, float strength)
{
    std::vector<Drop> drops;
    for (int k = 0; k < count; ++k) {
        Drop drop;
        drop.center = glm::vec2(0.5f) + reach * glm::vec2(std::cos(turns.x * k), std::sin(turns.y * k));
        drop.radius = radius;
        drop.strength = strength;
        drops.push_back(drop);
    }
    return drops;
}

// One simulation step of the 256 x 256 water as a frame runs it: the drops of the step
// (argument: how many, spread over the pool), the wave update and the normals, waited for with
// glFinish so the GPU (llvmpipe) time is measured, not just the submission.
void waterStep(benchmark::State& state)
{
    const ScratchFolder folder("corvanel-bench");
    const std::filesystem::path& scratch = folder.path;
    for (const char* rel : {"assets/shaders/water/step.comp", "assets/shaders/water/drop.comp",
                            "assets/shaders/water/update.comp", "assets/shaders/water/normal.comp",
                            "assets/shaders/common/water_state.glsl"}) {
        std::filesystem::create_directories((scratch / rel).parent_path());
        std::filesystem::copy_file(std::filesystem::path(CORVANEL_SOURCE_DIR) / rel, scratch / rel);
    }
    const char* vertex = "#version 450 core\nlayout(location = 0) in vec3 p;\nvoid main() { gl_Position = vec4(p, 1); }\n";
    const char* fragment = "#version 450 core\nout vec4 c;\nvoid main() { c = vec4(1); }\n";
    for (const char* program : {"water/caustics", "water/caustics-splat", "sky/environment"}) {
        write(scratch / (std::string("assets/shaders/") + program + ".vert"), vertex);
        write(scratch / (std::string("assets/shaders/") + program + ".frag"), fragment);
    }
    write(scratch / "assets/shaders/water/caustics-rays.comp",
          "#version 450 core\nlayout(local_size_x = 1) in;\nvoid main() {}\n");
    write(scratch / "assets/drops.txt", "0 10\n");

    GLFWwindow* window = openContext(state);
    if (!window)
        return;
    {
        Water water(256, 256);
        const std::vector<Drop> drops = spreadDrops(static_cast<int>(state.range(0)), 0.4f, glm::vec2(0.7f, 1.3f), 0.04f,
                                                     0.01f / static_cast<float>(state.range(0)));
        for (auto _ : state) {
            // The step as update runs it, the normals included.
            water.stepWith(drops);
            glFinish();
        }
        FileWatcher::stop();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
}
BENCHMARK(waterStep)->Arg(0)->Arg(1)->Arg(2000)->ArgName("drops")->Unit(benchmark::kMillisecond)->UseRealTime();

// The caustics of the 256 x 256 surface into their 1024 x 1024 target as a frame renders them (the
// rays, the splat and the resolve), on a surface rippled for a second by drops (argument: how
// many; none is flat water), with no receiver but the pool floor, waited for with glFinish. The frame's own caustics pass
// also waits for the rasterising that the passes before it queued; this is the pass alone.
void caustics(benchmark::State& state)
{
    const ScratchFolder folder("corvanel-bench-caustics");
    const std::filesystem::path& scratch = folder.path;
    std::filesystem::copy(std::filesystem::path(CORVANEL_SOURCE_DIR) / "assets/shaders", scratch / "assets/shaders",
                          std::filesystem::copy_options::recursive);
    write(scratch / "assets/drops.txt", "0 10\n");

    GLFWwindow* window = openContext(state);
    if (!window)
        return;
    // The scene's sun.
    World::light = new DirLight(glm::vec3(0.01f, -1.0f, 0.0f), glm::vec3(0.2f), glm::vec3(0.5f), glm::vec3(1.0f));
    {
        Water water(256, 256);
        const std::vector<Drop> drops =
            spreadDrops(static_cast<int>(state.range(0)), 0.35f, glm::vec2(0.9f, 1.7f), 0.03f, 0.01f);
        water.addDrops(drops);
        for (int step = 0; step < 60; ++step)
            water.stepSimulation();
        // Nothing drawn: every ray ends on the pool floor, as over most of the scene's target.
        const float nothing[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        GLuint environment = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &environment);
        glTextureStorage2D(environment, 1, GL_RGBA16F, 1024, 1024);
        glClearTexImage(environment, 0, GL_RGBA, GL_FLOAT, nothing);
        glTextureParameteri(environment, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(environment, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        water.renderCaustics(environment);
        glFinish();
        for (auto _ : state) {
            water.renderCaustics(environment);
            glFinish();
        }
        glDeleteTextures(1, &environment);
        FileWatcher::stop();
    }
    delete World::light;
    World::light = nullptr;
    glfwDestroyWindow(window);
    glfwTerminate();
}
BENCHMARK(caustics)->Arg(0)->Arg(12)->ArgName("drops")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// One frame's evaluation of the camera path's curve: a cubic as ours are, and the longest curve
// a path file may hold.
void cameraCurve(benchmark::State& state)
{
    std::vector<CameraPos> points;
    for (int i = 0; i < state.range(0); ++i)
        points.push_back({glm::vec3(static_cast<float>(i), 20.0f, -19.0f), 78.0f, -16.0f});
    float t = 0.0f;
    for (auto _ : state) {
        t = t < 1.0f ? t + 0.001f : 0.0f;
        benchmark::DoNotOptimize(Curve::casteljau(t, points));
    }
}
BENCHMARK(cameraCurve)->Arg(4)->Arg(CameraMovement::maxCurvePoints)->ArgName("points");

BENCHMARK_MAIN();
