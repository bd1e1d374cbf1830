#pragma once

#include "render/ScreenRect.h"

#include <atomic>
#include <optional>
#include <vector>

class CubeMap;
class GBuffer;
class LightShafts;
class Material;
class Quad;
class Shader;
class SkyBoxGBuffer;
class SSAO;
class WaterGBuffer;

// Owns every pass of a frame and their order: geometry, environment, ambient occlusion, water
// geometry, sky box, point-light shadow, caustics, then one lighting pass on the window.
class Renderer {
public:
    // Needs the GL context, the window size and the world's point lights.
    static void init();
    // Draws one frame into the default framebuffer; the caller swaps buffers.
    static void render();
    // Only raises `resizeViewport`: safe from the framebuffer-size callback.
    static void resize();
    // Deletes the passes and their GL objects; call after the file watcher has stopped.
    static void free();

    static Shader* mainShader;
    static Shader* skinningShader;
    static Material* coral;
    static CubeMap* cubeMap;
    static GBuffer* gbuffer;
    static WaterGBuffer* waterGBuffer;
    static SkyBoxGBuffer* skyBoxGBuffer;
    static SSAO* ssao;
    static Quad* quad;
    static LightShafts* lightShafts;
    static std::atomic<bool> reloadShader;
    // How the lighting draws the classes of pixel, all three making the same picture: in one
    // program that does every class; a classifier, then a program per class; or, for a camera
    // under the water, a classifier that also lights every pixel as a point in front, then the
    // surface's program over its own pixels. Unset (the default), each frame takes whichever
    // of the last two costs less.
    enum class LightingWay { oneProgram, byClass, frontFirst };
    static std::optional<LightingWay> lightingWay;
    static LightingWay lightingWayDrawn;  // the last frame's
    // The class programs of the camera's side in the last frame drawn by class, after the
    // classifier: each one's depth (main.frag's class depths) and the window's rectangle it
    // was drawn over, empty where it was left out.
    struct ClassDraw {
        double depth;
        ScreenRect area;
    };
    static std::vector<ClassDraw> lightingClassDraws;
    static bool resizeViewport;

private:
    static void reloadShaders();
    static bool resizeTargets();
    static void renderLighting();
    static void drawLighting();
    static bool windowHasDepth;
};
