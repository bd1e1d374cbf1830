#include "water/Water.h"

#include "app/FileWatcher.h"
#include "app/Window.h"
#include "camera/Camera.h"
#include "gpu/ComputeShader.h"
#include "gpu/MyTextureLoader.h"
#include "gpu/Shader.h"
#include "gpu/VertexUpload.h"
#include "model/DirLight.h"
#include "water/Caustics.h"
#include "water/WaterTexture.h"
#include "world/World.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

namespace {

// Each invocation of the step program writes a block of 2 x 2 texels (step.comp).
constexpr unsigned int blockTexels = 2;
// The step program with its drops adds each drop to 24 heights an invocation near it, the drop
// pass to one texel: past a few drops in one work group the two passes cost less (2 000 drops:
// 10 ms against 95 on three cores).
constexpr unsigned int dropsPerGroupInTheStep = 4;

} // namespace

Water::Water(unsigned int width, unsigned int height)
    : width(width), height(height), indexCount(6 * static_cast<int>((width - 1) * (height - 1))),
      model(glm::scale(glm::mat4(1.0f), glm::vec3(29.033335f))), envModel(glm::scale(glm::mat4(1.0f), glm::vec3(30.0f))),
      surfaceTiles(width, height)
{
    int counts[3] = {0, 0, 0};
    for (GLuint i = 0; i < 3; ++i)
        glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, i, &counts[i]);
    std::printf("max global (total) work group counts x:%i y:%i z:%i\n", counts[0], counts[1], counts[2]);
    std::fflush(stdout);

    dropShader = new ComputeShader("assets/shaders/water/drop.comp");
    const std::vector<const char*> stepParts = {"assets/shaders/water/update.comp", "assets/shaders/water/normal.comp"};
    stepShader = new ComputeShader("assets/shaders/water/step.comp", stepParts, {}, false);
    dropStepShader = new ComputeShader("assets/shaders/water/step.comp", stepParts, "WATER_DROPS", false);
    buildStep();
    for (ComputeShader* program : {dropShader, stepShader, dropStepShader})
        program->sources.follow(reloadCompute, ProgramSources::Follow::includes);

    causticsShader = new Shader("assets/shaders/water/caustics.vert", "assets/shaders/water/caustics.frag");
    FileWatcher::add("assets/shaders/water/caustics.vert", [this] { reloadCompute = true; });
    FileWatcher::add("assets/shaders/water/caustics.frag", [this] { reloadCompute = true; });
    environmentShader = new Shader("assets/shaders/sky/environment.vert", "assets/shaders/sky/environment.frag");
    FileWatcher::add("assets/shaders/sky/environment.vert", [this] { reloadEnvironment = true; });
    FileWatcher::add("assets/shaders/sky/environment.frag", [this] { reloadEnvironment = true; });
    // The caustics sources' own registrations raise reloadCompute; these rebuild the caustics program.
    causticsShader->sources.follow(reloadCaustics, ProgramSources::Follow::everything);
    environmentShader->sources.follow(reloadEnvironment, ProgramSources::Follow::includes);

    std::cout << width << "   " << height << std::endl;

    current = new WaterTexture(width, height);
    next = new WaterTexture(width, height);
    // The step program gathers 2 x 2 texels at a time; beyond a wall it must see the texel at
    // the wall, and the state textures' own border is black.
    glCreateSamplers(1, &stepSampler);
    glSamplerParameteri(stepSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(stepSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(stepSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(stepSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The surface's per-pixel state between the vertices (waterStateFiltered), filtered by the
    // sampler: one tap a pixel where four fetches and their weights cost about twice as much.
    glCreateSamplers(1, &surfaceSampler);
    glSamplerParameteri(surfaceSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(surfaceSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(surfaceSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(surfaceSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glCreateQueries(GL_ANY_SAMPLES_PASSED, 1, &surfaceQuery);
    glCreateBuffers(1, &dropBuffer);
    glCreateTextures(GL_TEXTURE_BUFFER, 1, &dropTexture);
    glCreateBuffers(1, &tileBuffer);
    glCreateBuffers(1, &stepDropBuffer);
    glCreateTextures(GL_TEXTURE_BUFFER, 1, &stepDropTexture);
    registerFiles();

    buildSurfaceMesh();
    buildPoolBox();
    buildCausticsTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    caustics = new Caustics(causticsSize, width, height, envModel);
    // Registered after the watcher's fixed table, like every program file added since.
    caustics->raysShader->sources.follow(reloadCausticsCompute, ProgramSources::Follow::everything);
    caustics->splatShader->sources.follow(reloadCausticsCompute, ProgramSources::Follow::everything);

    reload();
}

Water::~Water()
{
    delete current;
    delete next;
    delete dropShader;
    delete stepShader;
    delete dropStepShader;
    delete causticsShader;
    delete environmentShader;
    delete caustics;
    glDeleteBuffers(1, &coarseEBO);
    const unsigned int samplers[] = {stepSampler, surfaceSampler};
    glDeleteSamplers(2, samplers);
    glDeleteQueries(1, &surfaceQuery);
}

void Water::registerFiles()
{
    FileWatcher::add("assets/shaders/water/normal.comp", [this] { reloadCompute = true; });
    FileWatcher::add("assets/shaders/water/update.comp", [this] { reloadCompute = true; });
    FileWatcher::add("assets/shaders/water/drop.comp", [this] { reloadCompute = true; });
    FileWatcher::add("assets/shaders/water/step.comp", [this] { reloadCompute = true; });
    FileWatcher::add(dropsPath, [this] { reloadDrops = true; });
}

void Water::update(float dt)
{
    countSteps(dt);
    runDueSteps();
}

void Water::countSteps(float dt)
{
    // Flags are cleared before acting, so a save during the rebuild triggers another one.
    if (reloadCompute.exchange(false)) {
        dropShader->reload();
        buildStep();
        std::cout << "reload test computing shader" << std::endl;
    }
    if (reloadDrops.exchange(false)) {
        reload();
        std::cout << "reload drops" << std::endl;
    }
    if (!paused)
        dueSteps += steps.add(dt);
}

void Water::runDueSteps()
{
    // Taken before the steps run, which call back in here through the methods they share.
    const int due = std::exchange(dueSteps, 0);
    for (int i = 0; i < due; ++i)
        advanceStep();
}

void Water::advanceStep()
{
    falling.clear();
    schedule.advance(steps.timeStep, [this](const Drop& drop) { falling.push_back(drop); });
    stepWith(falling);
}

void Water::buildStep()
{
    // The second is not tried when the first fails: it would print the same message again.
    const unsigned int plain = stepShader->build();
    const unsigned int withDrops = plain ? dropStepShader->build() : 0;
    if (!withDrops) {
        glDeleteProgram(plain);
        return;
    }
    stepShader->adopt(plain);
    dropStepShader->adopt(withDrops);
}

void Water::stepWith(const std::vector<Drop>& drops)
{
    runDueSteps();
    if (drops.empty() || dropStepShader->ID == 0) {
        // Without a step program the drops still fall, as they do while it is being fixed.
        addDrops(drops);
        stepSimulation();
        return;
    }
    GLint group[3] = {1, 1, 1};
    glGetProgramiv(dropStepShader->ID, GL_COMPUTE_WORK_GROUP_SIZE, group);
    // A group reads the heights two texels around its own (step.comp).
    stepDropTiles.sort(drops, current->width, current->height, static_cast<unsigned int>(group[0]) * blockTexels,
                       static_cast<unsigned int>(group[1]) * blockTexels, 2);
    if (stepDropTiles.reached.empty()) {
        stepSimulation();
        return;
    }
    for (const glm::uvec4& reached : stepDropTiles.reached) {
        if (reached.w > dropsPerGroupInTheStep) {
            addDrops(drops);
            stepSimulation();
            return;
        }
    }
    // One store: two texels a group (its run of drops, the texels they reach), then the drops.
    const std::vector<glm::uvec2>& tiles = stepDropTiles.tiles;
    const std::vector<glm::vec4>& entries = stepDropTiles.entries;
    const size_t runs = 2 * tiles.size();
    stepDrops.resize(runs + entries.size());
    for (size_t g = 0; g < tiles.size(); ++g) {
        stepDrops[2 * g] = glm::vec4(static_cast<float>(runs + tiles[g].x), static_cast<float>(tiles[g].y), 0.0f, 0.0f);
        stepDrops[2 * g + 1] = stepDropTiles.areas[g];
    }
    std::copy(entries.begin(), entries.end(), stepDrops.begin() + static_cast<std::ptrdiff_t>(runs));
    // A new store every pass: the previous pass may still be reading the old one.
    glNamedBufferData(stepDropBuffer, static_cast<GLsizeiptr>(stepDrops.size() * sizeof(glm::vec4)), stepDrops.data(),
                      GL_STREAM_DRAW);
    glTextureBuffer(stepDropTexture, GL_RGBA32F, stepDropBuffer);
    glBindTextureUnit(2, stepDropTexture);
    runStep(*dropStepShader, true);
}

void Water::stepOnce()
{
    runDueSteps();
    advanceStep();
}

void Water::flatten()
{
    runDueSteps();
    // All zero: no height, no velocity, a normal straight up.
    for (WaterTexture* texture : {current, next})
        glClearTexImage(texture->textureID, 0, GL_RGBA, GL_FLOAT, nullptr);
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
}

void Water::addDrop(glm::vec2 center, float radius, float strength)
{
    Drop drop;
    drop.center = center;
    drop.radius = radius;
    drop.strength = strength;
    addDrops({drop});
}

void Water::addDrops(const std::vector<Drop>& drops)
{
    runDueSteps();
    if (dropShader->ID == 0 || drops.empty())
        return;
    GLint group[3] = {1, 1, 1};
    glGetProgramiv(dropShader->ID, GL_COMPUTE_WORK_GROUP_SIZE, group);
    dropTiles.sort(drops, current->width, current->height, static_cast<unsigned int>(group[0]),
                   static_cast<unsigned int>(group[1]));
    if (dropTiles.reached.empty())
        return;
    // New stores every pass: the previous pass may still be reading the old ones.
    glNamedBufferData(dropBuffer, static_cast<GLsizeiptr>(dropTiles.entries.size() * sizeof(glm::vec4)),
                      dropTiles.entries.data(), GL_STREAM_DRAW);
    glNamedBufferData(tileBuffer, static_cast<GLsizeiptr>(dropTiles.reached.size() * sizeof(glm::uvec4)),
                      dropTiles.reached.data(), GL_STREAM_DRAW);
    // The new store is attached again to the buffer texture the program reads it through.
    glTextureBuffer(dropTexture, GL_RGBA32F, dropBuffer);
    dropShader->use();
    glBindTextureUnit(1, dropTexture);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, tileBuffer);
    // In place, and only the groups a drop reaches: a pass over the whole grid costs more than
    // the few drops of a step, since every texel written is paid for.
    current->bindImage(0, GL_READ_WRITE);
    glDispatchCompute(static_cast<GLuint>(dropTiles.reached.size()), 1, 1);
    // The step program and the drawing programs read these texels through a sampler.
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
}

void Water::stepSimulation()
{
    runDueSteps();
    runStep(*stepShader, true);
}

void Water::updateNormals()
{
    runDueSteps();
    runStep(*stepShader, false);
}

void Water::runStep(ComputeShader& program, bool waves)
{
    if (program.ID == 0)
        return;
    program.use();
    program.setInt("waves", waves ? 1 : 0);
    glBindTextureUnit(0, current->textureID);
    glBindSampler(0, stepSampler);
    next->bindImage(1, GL_WRITE_ONLY);
    // The group size is the source's choice and may change with a reload; the program checks
    // its texels against the grid, so the groups may overhang it.
    GLint group[3] = {1, 1, 1};
    glGetProgramiv(program.ID, GL_COMPUTE_WORK_GROUP_SIZE, group);
    const auto groups = [](unsigned int texels, GLint size) {
        const unsigned int groupTexels = static_cast<unsigned int>(size) * blockTexels;
        return (texels + groupTexels - 1) / groupTexels;
    };
    glDispatchCompute(groups(current->width, group[0]), groups(current->height, group[1]), 1);
    // The unit's later users sample with their textures' own settings.
    glBindSampler(0, 0);
    // The next pass and the drawing programs read these texels through a sampler.
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
    swapTexture();
}

void Water::swapTexture()
{
    std::swap(current, next);
}

void Water::reload()
{
    schedule.load(dropsPath);
}

void Water::buildSurfaceMesh()
{
    // Vertex (i, j) at index j * width + i: position on the unit square at rest height 0.5 and
    // the texture coordinate of its state texel.
    std::vector<float> vertices(5 * static_cast<size_t>(width) * height);
    for (unsigned int j = 0; j < height; ++j) {
        for (unsigned int i = 0; i < width; ++i) {
            float* v = &vertices[5 * (static_cast<size_t>(j) * width + i)];
            const float u = static_cast<float>(i) / static_cast<float>(width);
            const float w = static_cast<float>(j) / static_cast<float>(height);
            v[0] = u - 0.5f;
            v[1] = 0.5f;
            v[2] = w - 0.5f;
            v[3] = u;
            v[4] = w;
        }
    }
    // Allocated for one cell per vertex; only indexCount entries are filled and drawn, tile by
    // tile so that a frame can draw the tiles in view alone.
    std::vector<unsigned int> indices(6 * static_cast<size_t>(width) * height, 0u);
    std::copy(surfaceTiles.indices.begin(), surfaceTiles.indices.end(), indices.begin());

    glGenVertexArrays(1, &VAO);
    glGenBuffers(1, &VBO);
    glGenBuffers(1, &EBO);
    glGenBuffers(1, &coarseEBO);
    glBindVertexArray(VAO);
    glBindBuffer(GL_ARRAY_BUFFER, VBO);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    // Bound while VAO is bound, so the vertex array records the index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, EBO);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned int)),
                 indices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(1);
}

void Water::buildPoolBox()
{
    // Five faces of the unit cube with outward normals; the top stays open.
    static const float box[30 * 6] = {
        // back
        -0.5f, -0.5f, -0.5f, 0, 0, -1, 0.5f, -0.5f, -0.5f, 0, 0, -1, 0.5f, 0.5f, -0.5f, 0, 0, -1,
        0.5f, 0.5f, -0.5f, 0, 0, -1, -0.5f, 0.5f, -0.5f, 0, 0, -1, -0.5f, -0.5f, -0.5f, 0, 0, -1,
        // front
        -0.5f, -0.5f, 0.5f, 0, 0, 1, 0.5f, -0.5f, 0.5f, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0, 0, 1,
        0.5f, 0.5f, 0.5f, 0, 0, 1, -0.5f, 0.5f, 0.5f, 0, 0, 1, -0.5f, -0.5f, 0.5f, 0, 0, 1,
        // left
        -0.5f, 0.5f, 0.5f, -1, 0, 0, -0.5f, 0.5f, -0.5f, -1, 0, 0, -0.5f, -0.5f, -0.5f, -1, 0, 0,
        -0.5f, -0.5f, -0.5f, -1, 0, 0, -0.5f, -0.5f, 0.5f, -1, 0, 0, -0.5f, 0.5f, 0.5f, -1, 0, 0,
        // right
        0.5f, 0.5f, 0.5f, 1, 0, 0, 0.5f, 0.5f, -0.5f, 1, 0, 0, 0.5f, -0.5f, -0.5f, 1, 0, 0,
        0.5f, -0.5f, -0.5f, 1, 0, 0, 0.5f, -0.5f, 0.5f, 1, 0, 0, 0.5f, 0.5f, 0.5f, 1, 0, 0,
        // bottom
        -0.5f, -0.5f, -0.5f, 0, -1, 0, 0.5f, -0.5f, -0.5f, 0, -1, 0, 0.5f, -0.5f, 0.5f, 0, -1, 0,
        0.5f, -0.5f, 0.5f, 0, -1, 0, -0.5f, -0.5f, 0.5f, 0, -1, 0, -0.5f, -0.5f, -0.5f, 0, -1, 0,
    };
    VertexUpload::floats(envVAO, envVBO, box, sizeof(box), 6, {{0, 3, 0}, {1, 3, 3}});
}

void Water::buildCausticsTarget()
{
    glGenFramebuffers(1, &causticsFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, causticsFBO);
    glGenTextures(1, &causticsTexture);
    glBindTexture(GL_TEXTURE_2D, causticsTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, causticsSize, causticsSize, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, causticsTexture, 0);
    const GLenum drawBuffers[1] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, drawBuffers);
    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, causticsSize, causticsSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        std::cout << "Framebuffer not complete!" << std::endl;
}

void Water::render(Shader* shader)
{
    runDueSteps();
    const bool environment = reloadEnvironment.exchange(false);
    const bool caustics = reloadCaustics.exchange(false);
    if (environment || caustics) {
        if (environment) {
            shader->reload();
            environmentShader->reload();
        }
        causticsShader->reload();
        std::cout << "reload water shader" << std::endl;
    }
    const unsigned int cubemap = MyTextureLoader::getCubemap(World::getTime());

    shader->use();
    current->bind(0);
    Window::setMatrices(shader);
    shader->setDirLight("light", World::getDirLight());
    shader->setMat4("model", model);
    shader->setInt("tex", 0);
    // Only the tiles that can reach the view, the far ones coarser: the same pixels for a
    // fraction of the triangles. The scale is uniform, so sizes over distances are the same in
    // mesh units as in the world; the projection's vertical field of view is 45 degrees.
    const glm::mat4 view = Window::getCamera()->getViewMatrix();
    WaterTiles::Detail detail;
    detail.eye = glm::vec3(glm::inverse(model) * glm::vec4(Window::getCamera()->getPosition(), 1.0f));
    detail.pixelsPerUnit = static_cast<float>(Window::getHeight()) / (2.0f * std::tan(glm::radians(22.5f)));
    surfaceTiles.select(Window::getProjection() * view * model, detail);
    glBindSampler(0, surfaceSampler);
    glBindVertexArray(VAO);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, EBO);
    glBeginQuery(GL_ANY_SAMPLES_PASSED, surfaceQuery);
    if (!surfaceTiles.counts.empty())
        glMultiDrawElements(GL_TRIANGLES, surfaceTiles.counts.data(), GL_UNSIGNED_INT, surfaceTiles.offsets.data(),
                            static_cast<GLsizei>(surfaceTiles.counts.size()));
    if (!surfaceTiles.coarseIndices.empty()) {
        const std::vector<unsigned int>& coarse = surfaceTiles.coarseIndices;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, coarseEBO);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(coarse.size() * sizeof(unsigned int)),
                     coarse.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(coarse.size()), GL_UNSIGNED_INT, nullptr);
        // The vertex array keeps the whole grid's indices for the next frame.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, EBO);
    }
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    surfaceCounted = true;
    glBindVertexArray(0);
    // The pool's cube map goes on the same unit next.
    glBindSampler(0, 0);

    environmentShader->use();
    Window::setMatrices(environmentShader);
    environmentShader->setMat4("model", envModel);
    glBindVertexArray(envVAO);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubemap);
    glDrawArrays(GL_TRIANGLES, 0, 30);
    glBindVertexArray(0);
}

bool Water::surfaceMayShow() const
{
    if (!surfaceCounted)
        return true;
    // By the time the lighting asks, its first draws have waited for the rasteriser (they read
    // the G-buffers), so the answer is ready; were it not, asking for it would only end the
    // batch of work being gathered, never wait.
    GLuint ready = 0;
    glGetQueryObjectuiv(surfaceQuery, GL_QUERY_RESULT_AVAILABLE, &ready);
    if (!ready)
        return true;
    GLuint passed = 1;
    glGetQueryObjectuiv(surfaceQuery, GL_QUERY_RESULT, &passed);
    return passed != 0;
}

void Water::renderCaustics(unsigned int texture)
{
    runDueSteps();
    if (reloadCausticsCompute.exchange(false)) {
        caustics->reload();
        std::cout << "reload caustics computing shader" << std::endl;
    }
    // The caustics target keeps its own size whatever the window does. No clear: the resolve
    // writes every texel the pool can light (the first one every texel) and tests no depth.
    glViewport(0, 0, causticsSize, causticsSize);
    glBindFramebuffer(GL_FRAMEBUFFER, causticsFBO);
    caustics->render(current->textureID, texture, World::getLightSpaceMatrix(), World::getDirLight()->direction,
                     *causticsShader);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<int>(Window::getWidth()), static_cast<int>(Window::getHeight()));
}
