#pragma once

#include "app/FileWatcher.h"
#include "camera/Camera.h"
#include "support/TempDir.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// A working directory holding assets/camera.txt, and cameras built in it. The watcher keeps
// every registration; stopping it after each test drops the callbacks of the dead cameras.
class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override { cwd = std::make_unique<ScopedWorkingDir>(dir.path()); }
    void TearDown() override
    {
        FileWatcher::stop();
        camera.reset();
    }

    void writePath(const std::string& text) { dir.write("assets/camera.txt", text); }

    Camera& makeCamera(const std::string& path)
    {
        writePath(path);
        camera = std::make_unique<Camera>(-2.0f, 0.0f, 0.0f);
        return *camera;
    }

    TempDir dir;
    std::unique_ptr<ScopedWorkingDir> cwd;
    std::unique_ptr<Camera> camera;
};

inline void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One curve with one point: a path that holds still at (x, y, z) with the given angles.
inline std::string stillPath(float x, float y, float z, float yaw, float pitch)
{
    return "1\n1 4\n" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n" +
           std::to_string(yaw) + " " + std::to_string(pitch) + "\n";
}
