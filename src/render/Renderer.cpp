#include "render/Renderer.h"

#include "app/FileWatcher.h"
#include "app/Window.h"
#include "camera/Camera.h"
#include "gpu/Shader.h"
#include "model/Material.h"
#include "model/PointLight.h"
#include "render/CubeMap.h"
#include "render/GBuffer.h"
#include "render/LightShafts.h"
#include "render/PassSwitches.h"
#include "render/PassTimer.h"
#include "render/Quad.h"
#include "render/RenderTarget.h"
#include "render/ScreenRect.h"
#include "render/SkyBoxGBuffer.h"
#include "render/SSAO.h"
#include "render/WaterGBuffer.h"
#include "water/Water.h"
#include "water/WaterTiles.h"
#include "world/World.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

Shader* Renderer::mainShader = nullptr;
Shader* Renderer::skinningShader = nullptr;
Material* Renderer::coral = nullptr;
CubeMap* Renderer::cubeMap = nullptr;
GBuffer* Renderer::gbuffer = nullptr;
WaterGBuffer* Renderer::waterGBuffer = nullptr;
SkyBoxGBuffer* Renderer::skyBoxGBuffer = nullptr;
SSAO* Renderer::ssao = nullptr;
Quad* Renderer::quad = nullptr;
LightShafts* Renderer::lightShafts = nullptr;
std::atomic<bool> Renderer::reloadShader{false};
std::optional<Renderer::LightingWay> Renderer::lightingWay;
Renderer::LightingWay Renderer::lightingWayDrawn = Renderer::LightingWay::byClass;
bool Renderer::windowHasDepth = false;
bool Renderer::resizeViewport = false;
std::vector<Renderer::ClassDraw> Renderer::lightingClassDraws;

namespace {

void watchRendererShader(const char* path)
{
    FileWatcher::add(path, [] { Renderer::reloadShader = true; });
}

// One texture the lighting pass reads: its unit, its sampler uniform and where it comes from.
struct LightingInput {
    const char* sampler;
    GLenum target;
    unsigned int (*texture)();
};

// Index i is texture unit i.
const LightingInput lightingInputs[] = {
    {"gPosition", GL_TEXTURE_2D, [] { return Renderer::gbuffer->gPosition; }},
    {"gNormal", GL_TEXTURE_2D, [] { return Renderer::gbuffer->gNormal; }},
    {"gAlbedo", GL_TEXTURE_2D, [] { return Renderer::gbuffer->gAlbedo; }},
    {"gEnvironment", GL_TEXTURE_2D, [] { return Renderer::gbuffer->gEnvironment; }},
    {"gWaterPosition", GL_TEXTURE_2D, [] { return Renderer::waterGBuffer->gPosition; }},
    {"gWaterNormal", GL_TEXTURE_2D, [] { return Renderer::waterGBuffer->gNormal; }},
    {"gWaterAlbedo", GL_TEXTURE_2D, [] { return Renderer::waterGBuffer->gAlbedo; }},
    {"cubeShadowMap", GL_TEXTURE_CUBE_MAP, [] { return Renderer::cubeMap->depthCubemap; }},
    {"caustics", GL_TEXTURE_2D, [] { return World::getCaustics(); }},
    // The blurred occlusion: the raw one is noisy in the 4 x 4 pattern of the rotation tile.
    {"ssao", GL_TEXTURE_2D, [] { return Renderer::ssao->ssaoColorBufferBlur; }},
    // The directional light's shadow map is the environment texture seen again.
    {"shadowMap", GL_TEXTURE_2D, [] { return Renderer::gbuffer->gEnvironment; }},
    {"background", GL_TEXTURE_2D, [] { return Renderer::skyBoxGBuffer->colorTexture; }},
};

constexpr int lightShaftsUnit = 12;

// Where the camera is as main.frag's cameraUnderwater() sees it: under the water, above it (or
// outside the pool), or within a hair of the test's bounds, where the shaders' rounding of the
// same numbers could answer either way.
enum class CameraSide { under, above, either };

// main.frag's cameraUnderwater(), with the shaders' WATER_LEVEL and POOL_HALF_WIDTH
// (constants.glsl).
CameraSide cameraSide()
{
    constexpr float waterLevel = 0.5f * 29.033335f;
    constexpr float poolHalfWidth = 15.0f;
    constexpr float margin = 1e-3f;
    const glm::vec3 p = Window::getCamera()->getPosition();
    const float inside = std::min({waterLevel - p.y, poolHalfWidth - std::abs(p.x), poolHalfWidth - std::abs(p.z)});
    return inside > margin ? CameraSide::under : inside < -margin ? CameraSide::above : CameraSide::either;
}

// The lighting program's class variants (main.frag): the classifier, then the classes it sends
// on to a program of their own, each drawn at its depth (main.frag's OPEN_DEPTH, SCENE_DEPTH,
// WALL_DEPTH and SURFACE_DEPTH, and ABOVE_OFFSET for a camera above the water). The classifier
// sends pixels to the classes of one side of the water only, the camera's: the others' draws
// would shade nothing, yet each costs a pass of depth tests over the window.
// Each class is drawn only over the window's rectangle that can hold its pixels (`reach`).
enum class ClassReach { window, open, poolBox, surface };
struct LightingClass {
    std::string define;
    double depth;
    CameraSide side;
    ClassReach reach;
};
const std::vector<LightingClass> lightingClasses = {
    {"#define LIGHTING_CLASSIFY", 0.0, CameraSide::either, ClassReach::window},
    {"#define LIGHTING_OPEN", 0.5, CameraSide::either, ClassReach::open},
    {"#define LIGHTING_SCENE\n#define LIGHTING_UNDER", 0.0, CameraSide::under, ClassReach::window},
    {"#define LIGHTING_SCENE\n#define LIGHTING_ABOVE", 0.125, CameraSide::above, ClassReach::window},
    {"#define LIGHTING_WALL\n#define LIGHTING_UNDER", 0.25, CameraSide::under, ClassReach::poolBox},
    {"#define LIGHTING_WALL\n#define LIGHTING_ABOVE", 0.375, CameraSide::above, ClassReach::poolBox},
    {"#define LIGHTING_SURFACE\n#define LIGHTING_UNDER", 1.0, CameraSide::under, ClassReach::surface},
    {"#define LIGHTING_SURFACE\n#define LIGHTING_ABOVE", 0.75, CameraSide::above, ClassReach::surface},
};

// The classifier that also lights the point in front (and open sky), for a camera under the
// water: the variant after lightingClasses'. Above the water it would never pay: from outside
// the pool box open sky may show anywhere, so its rectangle is the whole window.
const std::string frontFirstClassifier = "#define LIGHTING_CLASSIFY_FRONT\n#define LIGHTING_UNDER";

// The world box that holds `model` times the box from `low` to `high`.
std::pair<glm::vec3, glm::vec3> worldBox(const glm::mat4& model, glm::vec3 low, glm::vec3 high)
{
    glm::vec3 from(INFINITY);
    glm::vec3 to(-INFINITY);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
        const glm::vec3 p(model * glm::vec4(corner, 1.0f));
        from = glm::min(from, p);
        to = glm::max(to, p);
    }
    return {from, to};
}

// Where each class's pixels can be, from what main.frag's classifier tells them by: a wall
// pixel shows the pool box (the water G-buffer's position w = 2), a surface pixel the water's
// surface (w = 3), an open one neither G-buffer. The boxes are the ones Water draws: the
// unit cube without its top through envModel, the unit grid at mesh height 0.5 through model,
// lifted by the state's height, which the water passes hold within MAX_WATER_HEIGHT
// (water_state.glsl) and WaterTiles::heightMargin bounds with room for an edited drawing
// program; lift it further and both the tiles drawn and these rectangles lose pixels.
ScreenRect classArea(ClassReach reach, int width, int height)
{
    if (reach == ClassReach::window)
        return ScreenRect::whole(width, height);
    const Water& water = *World::water;
    const glm::mat4 projection = Window::getProjection();
    const glm::mat4 clip = projection * Window::getCamera()->getViewMatrix();
    const auto [poolLow, poolHigh] = worldBox(water.envModel, glm::vec3(-0.5f), glm::vec3(0.5f));
    if (reach == ClassReach::poolBox)
        return ScreenRect::ofBox(clip, poolLow, poolHigh, width, height);
    if (reach == ClassReach::surface) {
        if (!water.surfaceMayShow())
            return {};
        const float margin = WaterTiles::heightMargin;
        const auto [low, high] =
            worldBox(water.model, glm::vec3(-0.5f, 0.5f - margin, -0.5f), glm::vec3(0.5f, 0.5f + margin, 0.5f));
        return ScreenRect::ofBox(clip, low, high, width, height);
    }
    // From inside the pool box, a ray meets a wall or the floor unless it leaves through the
    // open top; so there the open pixels lie within the top's picture. That holds while the
    // box is drawn solid (not as the wireframe's lines), the near plane cuts no side (the
    // camera is farther from each than the near plane's corners) and the far plane none
    // (every corner of the box is nearer than it).
    if (Window::wireframe)
        return ScreenRect::whole(width, height);
    const float nearPlane = projection[3][2] / (projection[2][2] - 1.0f);
    const float farPlane = projection[3][2] / (projection[2][2] + 1.0f);
    const float nearReach = nearPlane * std::sqrt(1.0f + 1.0f / (projection[0][0] * projection[0][0]) +
                                                  1.0f / (projection[1][1] * projection[1][1]));
    const glm::vec3 eye = Window::getCamera()->getPosition();
    const glm::vec3 toLow = eye - poolLow;
    const glm::vec3 toHigh = poolHigh - eye;
    const float clearance = std::min({toLow.x, toLow.y, toLow.z, toHigh.x, toHigh.z});
    const float farthest = glm::length(glm::max(glm::abs(toLow), glm::abs(toHigh)));
    if (!(clearance > nearReach && toHigh.y > 0.0f && farthest < farPlane))
        return ScreenRect::whole(width, height);
    return ScreenRect::ofBox(clip, glm::vec3(poolLow.x, poolHigh.y, poolLow.z), poolHigh, width, height);
}

// How much of the window the classifier that lights the point in front may light in vain
// before the classes' own draws cost less. What it saves (each class draw waits for the
// rasteriser to finish the draw before and tests every block it covers, and the classifier's
// own pass) is little beside what it adds (seven reads for every pixel, where the classifier
// and a front class take five or six): at 1280 x 720 on five threads it gained 1.3 to 2 ms a
// frame with walls, floor and shark in view, lost about 1 ms with open sky's rectangle at
// 13 % of the window over a wall, and lighting the whole window as a point in front costs
// about 24 ms.
constexpr double frontFirstShare = 0.05;

// Whether the classifier that lights the point in front pays for itself: it lights the
// surface's pixels and open sky too, which their rectangles bound (their overlap counted once).
bool frontFirstPays(const ScreenRect& surface, const ScreenRect& open, int width, int height)
{
    const long long inVain = surface.area() + open.area() - ScreenRect::overlap(surface, open).area();
    return static_cast<double>(inVain) <= frontFirstShare * width * height;
}

std::vector<std::string> lightingVariants()
{
    std::vector<std::string> defines;
    for (const LightingClass& c : lightingClasses)
        defines.push_back(c.define);
    defines.push_back(frontFirstClassifier);
    return defines;
}

} // namespace

void Renderer::init()
{
    glEnable(GL_DEPTH_TEST);
    skinningShader = new Shader("assets/shaders/skinning.vert", "assets/shaders/skinning.frag");
    watchRendererShader("assets/shaders/skinning.vert");
    watchRendererShader("assets/shaders/skinning.frag");
    mainShader = new Shader("assets/shaders/main.vert", "assets/shaders/main.frag", nullptr, lightingVariants());
    watchRendererShader("assets/shaders/main.vert");
    watchRendererShader("assets/shaders/main.frag");
    skinningShader->sources.follow(reloadShader, ProgramSources::Follow::includes);
    mainShader->sources.follow(reloadShader, ProgramSources::Follow::includes);
    std::cout << "hello" << std::endl;
    // The lighting sorts pixels into classes through the window's depth buffer; without one,
    // every pixel would pass every class's test, so it is drawn in one program instead.
    GLint depthBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    windowHasDepth = depthBits > 0;

    coral = new Material(glm::vec3(1.0f), glm::vec3(1.0f), glm::vec3(0.5f), 32.0f);
    cubeMap = new CubeMap(World::getPointLight().at(0)->position, 1024);
    gbuffer = new GBuffer();
    waterGBuffer = new WaterGBuffer();
    skyBoxGBuffer = new SkyBoxGBuffer();
    ssao = new SSAO(gbuffer);
    quad = new Quad();
    // The lighting pass's own first step: its program is rebuilt with the lighting program.
    lightShafts = new LightShafts();
    lightShafts->shader->sources.follow(reloadShader, ProgramSources::Follow::everything);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer::resize()
{
    resizeViewport = true;
}

void Renderer::render()
{
    glEnable(GL_DEPTH_TEST);
    reloadShaders();
    if (!resizeTargets())
        return;
    // What every pass clears its targets to, the window included where the lighting clears it.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_BLEND);

    // Each pass is timed only when the capture tool's --profile asks; otherwise a scope is a no-op.
    { PassTimer::Scope t("geometry");    gbuffer->render(); }
    { PassTimer::Scope t("environment"); gbuffer->renderEnvironment(); }
    {
        PassTimer::Scope t("water step");
        // The frame's water steps run on the compute threads while the rasteriser draws the two
        // passes above, handed to it by the flush: the occlusion's first draw reads what they
        // draw, so the step's barrier, which waits for them, costs no wait of its own.
        glFlush();
        World::runWaterSteps();
    }
    { PassTimer::Scope t("ssao");        if (PassSwitches::ssao) ssao->render(); }
    { PassTimer::Scope t("water");       waterGBuffer->render(); }
    { PassTimer::Scope t("sky");         skyBoxGBuffer->render(); }
    { PassTimer::Scope t("cube shadow"); if (PassSwitches::pointShadow) cubeMap->render(); }
    { PassTimer::Scope t("caustics");    if (PassSwitches::caustics) World::renderCaustics(gbuffer->gEnvironment); }
    { PassTimer::Scope t("lighting");    renderLighting(); }
}

void Renderer::reloadShaders()
{
    // Cleared before the rebuild, so a save that lands during it is not lost.
    if (!reloadShader.exchange(false))
        return;
    std::cout << "reload skinning/main shaders" << std::endl;
    skinningShader->reload();
    mainShader->reload();
    lightShafts->shader->reload();
}

bool Renderer::resizeTargets()
{
    // A minimised window has no pixels: zero-sized targets are incomplete and the projection's
    // aspect is 0/0. Draw nothing and keep the resize pending until the window has a size again.
    if (RenderTarget::windowWidth() <= 0 || RenderTarget::windowHeight() <= 0)
        return false;
    if (resizeViewport) {
        gbuffer->resize();
        waterGBuffer->resize();
        ssao->resize();
        skyBoxGBuffer->resize();
        lightShafts->resize();
        resizeViewport = false;
    }
    return true;
}

void Renderer::renderLighting()
{
    const CameraSide side = cameraSide();
    // Only a camera under the water sees the light shafts; near the test's bounds they are
    // gathered too, so that where they are read they are never a frame old.
    if (side != CameraSide::above)
        lightShafts->render(PassSwitches::lightingInput("caustics", World::getCaustics()));
    for (int unit = 0; unit < 12; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        const LightingInput& input = lightingInputs[unit];
        glBindTexture(input.target, PassSwitches::lightingInput(input.sampler, input.texture()));
    }
    // Past the frame's twelve textures: the shafts gathered just now.
    glActiveTexture(GL_TEXTURE0 + lightShaftsUnit);
    glBindTexture(GL_TEXTURE_2D, lightShafts->texture);
    if (lightingWay == LightingWay::oneProgram || !windowHasDepth) {
        lightingWayDrawn = LightingWay::oneProgram;
        // Its quad is depth tested against whatever the window's depth buffer last held.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mainShader->use();
        drawLighting();
        return;
    }
    const int width = RenderTarget::windowWidth();
    const int height = RenderTarget::windowHeight();
    // Near the bounds of the camera's test the pixels may take either side's classes, and the
    // classifier that lights the point in front lights them as seen from under the water. The
    // shafts' draw has waited for the rasteriser, so the surface's answer is ready.
    bool frontFirst = false;
    if (side == CameraSide::under) {
        frontFirst = lightingWay ? lightingWay == LightingWay::frontFirst
                                 : frontFirstPays(classArea(ClassReach::surface, width, height),
                                                  classArea(ClassReach::open, width, height), width, height);
    }
    lightingWayDrawn = frontFirst ? LightingWay::frontFirst : LightingWay::byClass;
    // The classifier leaves each pixel's class in the window's depth buffer; each class's
    // program is then drawn at that depth alone, and the rasteriser shades no block of pixels
    // that holds none of its class. The window is not cleared: the classifier writes every
    // depth and each pixel's class its colour, and a clear would be a pass of its own over
    // the window's colour and depth (about a millisecond at 1280 x 720 on five threads).
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);
    if (frontFirst) {
        mainShader->useVariant(lightingClasses.size());
        drawLighting();
    } else {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        mainShader->useVariant(0);
        drawLighting();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    lightingClassDraws.clear();
    glEnable(GL_SCISSOR_TEST);
    for (std::size_t variant = 1; variant < lightingClasses.size(); ++variant) {
        const CameraSide serves = lightingClasses[variant].side;
        if (serves != CameraSide::either && side != CameraSide::either && serves != side)
            continue;
        if (frontFirst && lightingClasses[variant].reach != ClassReach::surface)
            continue;
        // Asked only now: the surface's answer is ready once the draws before have waited.
        const ScreenRect area = classArea(lightingClasses[variant].reach, width, height);
        lightingClassDraws.push_back({lightingClasses[variant].depth, area});
        if (area.empty())
            continue;
        glScissor(area.x, area.y, area.width, area.height);
        glDepthRange(lightingClasses[variant].depth, lightingClasses[variant].depth);
        mainShader->useVariant(variant);
        drawLighting();
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthRange(0.0, 1.0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void Renderer::drawLighting()
{
    for (int unit = 0; unit < 12; ++unit)
        mainShader->setInt(lightingInputs[unit].sampler, unit);
    mainShader->setInt("shafts", lightShaftsUnit);
    mainShader->setVec4("shaftsLayout", lightShafts->layout);
    mainShader->setDirLight("light", World::getDirLight());
    mainShader->setMaterial("material", coral);
    mainShader->setMat4("lightSpaceMatrix", World::getLightSpaceMatrix());
    mainShader->setPointLight("plight", World::getPointLight());
    cubeMap->setFaceDepthRanges(mainShader);
    Window::setScreenSize(mainShader);
    glm::vec3 viewPos = Window::getCamera()->getPosition();
    mainShader->setVec3("viewPos", viewPos);
    Window::setMatrices(mainShader);
    quad->render(mainShader);
}

void Renderer::free()
{
    // Passes first, then what they read: the SSAO pass reads the G-buffer's names.
    delete ssao;
    delete quad;
    delete lightShafts;
    delete skyBoxGBuffer;
    delete waterGBuffer;
    delete gbuffer;
    delete cubeMap;
    delete coral;
    PassSwitches::free();
    RenderTarget::deleteShader(skinningShader);
    RenderTarget::deleteShader(mainShader);
    ssao = nullptr;
    quad = nullptr;
    lightShafts = nullptr;
    skyBoxGBuffer = nullptr;
    waterGBuffer = nullptr;
    gbuffer = nullptr;
    cubeMap = nullptr;
    coral = nullptr;
    skinningShader = nullptr;
    mainShader = nullptr;
}
