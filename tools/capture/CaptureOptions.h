#pragma once

#include "render/BufferView.h"

#include <glm/glm.hpp>

#include <set>
#include <string>

// What the capture tool is asked to do, parsed from its command line.
struct CaptureOptions {
    int width = 640;
    int height = 360;
    int frames = 30;
    float frameTime = 1.0f / 60.0f;
    std::set<int> writeFrames;  // empty: write the last frame
    bool writeAll = false;
    std::set<int> wireframeFrames; // frames drawn as F1 draws them
    std::string outDir = "capture";
    bool freeCamera = false;
    float pathTime = 0;         // path camera: the path clock before the first frame
    glm::vec3 position{0, 0, 0}; // free camera
    float yaw = 0;
    float pitch = 0;
    bool profile = false;
    bool glDebug = false;
    bool panel = false;                     // draw the panel open
    BufferView::View view = BufferView::Final;
    bool help = false;

    // Fills `options`; on a bad argument returns false with a message naming it.
    static bool parse(int argc, char** argv, CaptureOptions& options, std::string& error);
    static const char* usage();

    bool writes(int frame) const;
};
