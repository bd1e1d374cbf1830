#pragma once

#include "camera/Curve.h"

#include <vector>

// The looping camera path read from "assets/camera.txt": curves flown one after another, each
// for its own number of seconds.
class CameraMovement {
public:
    // What a path may hold. The curve is evaluated every frame at a cost quadratic in its points,
    // and the curves are walked linearly: both stay far below a millisecond at these limits. A
    // duration beyond an hour is no flight anyone means, and would blur the float path clock.
    static constexpr int maxCurves = 4096;
    static constexpr int maxCurvePoints = 256;
    static constexpr float maxDuration = 3600.0f;

    std::vector<Curve> curves;
    std::vector<float> durations; // parallel to curves
    float totalDuration = 0;      // the loop length

    // Replaces the path with the file's content. A file that cannot be read completely, or
    // that would give no defined pose, keeps the previous path and prints one line saying so;
    // returns whether the path was replaced.
    bool reload();

    // The pose at `pathTime` seconds, looping over totalDuration. False (pose untouched) while
    // no path has been loaded.
    bool poseAt(float pathTime, CameraPos& pose) const;
};
