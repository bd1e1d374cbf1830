#pragma once

#include "camera/Curve.h"

#include <vector>

// The looping camera path read from "assets/camera.txt": curves flown one after another, each
// for its own number of seconds.
class CameraMovement {
public:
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
