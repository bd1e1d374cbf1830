#pragma once

#include "water/DropSchedule.h"
#include "water/DropTiles.h"
#include "water/StepAccumulator.h"
#include "water/WaterTiles.h"

#include <glm/glm.hpp>

#include <atomic>
#include <vector>

class Caustics;
class ComputeShader;
class Shader;
class WaterTexture;

// The height-field water: simulated on the GPU by compute programs (one pass a step for the wave
// update and the normals, with the drops that fall in it; a drop pass that stamps drops in
// place) over a ping-pong pair of state textures, disturbed by a scripted drop cycle, drawn as a flat grid mesh that the
// drawing programs displace from the state texture, plus the pool box and the caustics target.
class Water {
public:
    static constexpr const char* dropsPath = "assets/drops.txt";
    static constexpr int causticsSize = 1024;

    unsigned int causticsFBO = 0;
    unsigned int causticsTexture = 0;
    unsigned int width;
    unsigned int height;
    unsigned int VBO = 0;
    unsigned int VAO = 0;
    unsigned int EBO = 0;
    unsigned int coarseEBO = 0; // this frame's coarser surface tiles (WaterTiles::coarseIndices)
    unsigned int envVAO = 0;
    unsigned int envVBO = 0;
    int indexCount;
    glm::mat4 model;
    glm::mat4 envModel;
    WaterTiles surfaceTiles; // the surface mesh's index runs; render draws those in view
    ComputeShader* dropShader = nullptr;
    // step.comp with update.comp and normal.comp linked in, for the steps without drops.
    ComputeShader* stepShader = nullptr;
    // The same files built with WATER_DROPS, for the steps with drops; rebuilt together with
    // stepShader, and both are kept when either does not build.
    ComputeShader* dropStepShader = nullptr;
    WaterTexture* current = nullptr; // the result of the last pass
    WaterTexture* next = nullptr;    // where the next pass writes
    Shader* causticsShader = nullptr;
    Shader* environmentShader = nullptr;
    std::atomic<bool> reloadCompute{false};
    std::atomic<bool> reloadEnvironment{false};
    std::atomic<bool> reloadCaustics{false}; // any file of the caustics program was saved
    std::atomic<bool> reloadDrops{false};
    // The sources of the caustics' rays and splat passes, consumed by renderCaustics.
    std::atomic<bool> reloadCausticsCompute{false};
    Caustics* caustics = nullptr; // the caustics passes; causticsShader is their last
    StepAccumulator steps;   // timeStep 1/60 s and the accumulator
    DropSchedule schedule;   // drops, nextDrop, dropTime, period
    unsigned int dropBuffer = 0; // the drops of one drop pass, by work group (DropTiles)
    unsigned int dropTexture = 0; // dropBuffer as the drop program reads it
    unsigned int tileBuffer = 0; // the work groups a drop reaches, with their runs of dropBuffer
    unsigned int stepDropBuffer = 0; // the drops of a step with drops, by work group (step.comp)
    unsigned int stepDropTexture = 0; // stepDropBuffer as the step program reads it
    unsigned int stepSampler = 0; // how the step program reads the state: clamped to the edge
    unsigned int surfaceSampler = 0; // how the surface's pixels read it: filtered, clamped to the edge
    unsigned int surfaceQuery = 0;   // whether render's surface left any fragment (surfaceMayShow)
    bool surfaceCounted = false;     // surfaceQuery has run at least once
    bool paused = false;     // no step runs (the drop cycle waits too); reloads still apply
    int dueSteps = 0;        // counted by countSteps, not run yet

    // Needs a current GL context and the watched files to exist (see the registrations).
    Water(unsigned int width, unsigned int height);
    Water(const Water&) = delete;
    Water& operator=(const Water&) = delete;
    // Frees the two state texture records; no GL object is deleted.
    ~Water();

    // Pending reloads, then as many fixed steps as the frame time allows.
    void update(float dt);
    // update in two halves. countSteps applies the pending reloads and counts the fixed steps
    // the frame time allows; runDueSteps runs them. Everything that reads or changes the state
    // runs the counted steps first, so the steps and the other changes keep the order in which
    // they were asked for, and the caller chooses when the step's dispatch and barrier happen.
    void countSteps(float dt);
    void runDueSteps();
    void addDrop(glm::vec2 center, float radius, float strength);
    // Stamps all the drops in one pass, with the same result as one addDrop each in list order,
    // into the current state (no swap).
    void addDrops(const std::vector<Drop>& drops);
    // One fixed step as update runs it, due drops included: paused water moves on by exactly one
    // step.
    void stepOnce();
    // One wave update with `drops` falling before it, and the normals: the same state as
    // addDrops and then stepSimulation, in one pass (in those two past a few drops in one work
    // group).
    void stepWith(const std::vector<Drop>& drops);
    // Both state textures back to still, flat water.
    void flatten();
    // One wave update and the normals of its new heights.
    void stepSimulation();
    // The normals of the current heights; heights and velocities are kept.
    void updateNormals();
    void swapTexture();
    // Re-reads the drop schedule; the running cycle keeps its clock.
    void reload();
    // Draws the surface with the caller's program, then the pool box, into the bound framebuffer.
    void render(Shader* shader);
    // False only when the last render's surface is known to have left no fragment (the pool box,
    // drawn after it, may hide more): the lighting then has no surface pixel to shade. Never
    // waits for the rasteriser: an answer not ready yet is true.
    bool surfaceMayShow() const;
    // Renders the caustics texture (1024 x 1024); `texture` goes to unit 1 as "environment".
    void renderCaustics(unsigned int texture);

private:
    // The drops due in the current step and their sorting, kept to reuse their storage.
    std::vector<Drop> falling;
    DropTiles dropTiles;
    DropTiles stepDropTiles;
    std::vector<glm::vec4> stepDrops; // what stepDropBuffer receives
    void registerFiles();
    void buildSurfaceMesh();
    void buildPoolBox();
    void buildCausticsTarget();
    // Both builds of the step program, or neither: steps with drops and without run one version.
    void buildStep();
    // The drops that fall due in one step, the wave update and the normals.
    void advanceStep();
    // One pass of `program`, a build of the step program (`waves`: with the wave update, else
    // the normals alone): `current` on texture unit 0, `next` on image unit 1, then the barrier
    // and the swap.
    void runStep(ComputeShader& program, bool waves);
};
