/*
 * Checks the two poses a camera carries: the free-look one, changed by mouse and move calls, and
 * the path one, changed by update. setAuto only selects which of them getPosition and
 * getViewMatrix report, so neither may disturb the other. The last tests cover construction when
 * the path file is missing or cannot be parsed.
 */
#include "CameraFixture.h"

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <functional>

namespace {

// A path that stands still gives the same pose at any time, so tests can compare exactly.
const std::string somePath = stillPath(5, 6, 7, 90, 0);

// The camera starts in auto mode, yet no path pose has been worked out before the first update;
// until then the constructor's position stands in for it.
TEST_F(CameraFixture, FreshCameraLooksAlongXAndHoldsItsPositionUntilTheFirstUpdate)
{
    Camera& cam = makeCamera(somePath);
    EXPECT_EQ(cam.front, glm::vec3(1, 0, 0));
    EXPECT_EQ(cam.up, glm::vec3(0, 1, 0));
    EXPECT_EQ(cam.pathFront, glm::vec3(1, 0, 0));
    // The renderer asks for the eye before the first update: it must be defined.
    EXPECT_TRUE(cam.autoMode);
    EXPECT_EQ(cam.getPosition(), glm::vec3(-2, 0, 0));
    EXPECT_EQ(cam.getViewMatrix(), glm::lookAt(glm::vec3(-2, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0)));
}

// The expected vectors follow front = (cos yaw * cos pitch, sin pitch, sin yaw * cos pitch), with
// up tilting back as the view rises.
TEST_F(CameraFixture, YawTurnsFromXTowardsZAndPositivePitchLooksUp)
{
    Camera& cam = makeCamera(somePath);
    cam.processMouseMovement(300, 0); // 90 degrees after the 0.3 sensitivity
    expectNear(cam.front, glm::vec3(0, 0, 1));
    cam.processMouseMovement(-300, 100); // back to yaw 0, pitch 30
    expectNear(cam.front, glm::vec3(0.8660254f, 0.5f, 0));
    expectNear(cam.up, glm::vec3(-0.5f, 0.8660254f, 0));
}

// 1000 units of mouse travel ask for 300 degrees and stop at 89. The excess is not stored: 10
// units back is 3 degrees, giving 86 straight away.
TEST_F(CameraFixture, PitchStopsExactlyAtTheLimitsAndComesBackAtOnce)
{
    Camera& cam = makeCamera(somePath);
    cam.processMouseMovement(0, 1000);
    EXPECT_EQ(cam.pitch, 89.0f);
    cam.processMouseMovement(0, 50);
    EXPECT_EQ(cam.pitch, 89.0f);
    cam.processMouseMovement(0, -10);
    EXPECT_FLOAT_EQ(cam.pitch, 86.0f);
    cam.processMouseMovement(0, -1000);
    EXPECT_EQ(cam.pitch, -89.0f);
    cam.processMouseMovement(0, 10);
    EXPECT_FLOAT_EQ(cam.pitch, -86.0f);
}

TEST_F(CameraFixture, EachMoveGoesItsOwnWayAtSpeedTimesDt)
{
    struct Case {
        const char* name;
        std::function<void(Camera&, float)> move;
        glm::vec3 direction; // at yaw 0, pitch 0
    };
    const Case cases[] = {
        {"forward", &Camera::moveForward, {1, 0, 0}},  {"backward", &Camera::moveBackward, {-1, 0, 0}},
        {"right", &Camera::moveRight, {0, 0, 1}},      {"left", &Camera::moveLeft, {0, 0, -1}},
        {"up", &Camera::moveUp, {0, 1, 0}},            {"down", &Camera::moveDown, {0, -1, 0}},
    };
    // Constructing a camera without this file throws, so it has to exist before the loop.
    writePath(somePath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam(1, 2, 3);
        c.move(cam, 0.1f);
        // The speed is 30 units per second, so 0.1 s moves 3 units.
        expectNear(cam.position, glm::vec3(1, 2, 3) + c.direction * 3.0f);
    }
}

// Forward ignores pitch: 0.5 s covers the full 15 units in the horizontal plane. Following the
// view at 89 degrees without renormalising would leave only about 0.26 of them.
TEST_F(CameraFixture, ForwardAtSteepPitchStaysLevelAtFullSpeed)
{
    Camera& cam = makeCamera(somePath);
    cam.processMouseMovement(150, 1000); // yaw 45, pitch 89
    cam.moveForward(0.5f);
    const glm::vec3 step = cam.position - glm::vec3(-2, 0, 0);
    EXPECT_EQ(step.y, 0.0f);
    EXPECT_NEAR(glm::length(step), 15.0f, 1e-4f);
    EXPECT_NEAR(step.x, step.z, 1e-4f);
    cam.moveBackward(0.5f);
    expectNear(cam.position, glm::vec3(-2, 0, 0), 1e-4f);
}

TEST_F(CameraFixture, SetAutoSwitchesPoseAtOnceAndFreeLookKeepsWhatItWasGivenMeanwhile)
{
    Camera& cam = makeCamera(somePath);
    cam.update(0.25f);
    ASSERT_EQ(cam.getPosition(), glm::vec3(5, 6, 7));
    const glm::mat4 pathView = cam.getViewMatrix();
    EXPECT_EQ(pathView, glm::lookAt(glm::vec3(5, 6, 7), glm::vec3(5, 6, 7) + cam.pathFront, cam.pathUp));

    // Steering while the path is on screen changes only the hidden free-look pose.
    cam.moveUp(0.1f);
    // Turns the free-look yaw to -90, which is why front is -z once auto mode is off; the moveUp
    // before it accounts for y = 3.
    cam.processMouseMovement(-300, 0);
    EXPECT_EQ(cam.getPosition(), glm::vec3(5, 6, 7));
    EXPECT_EQ(cam.getViewMatrix(), pathView);

    cam.setAuto(false);
    expectNear(cam.getPosition(), glm::vec3(-2, 3, 0));
    expectNear(cam.front, glm::vec3(0, 0, -1));
    EXPECT_EQ(cam.getViewMatrix(), glm::lookAt(cam.position, cam.position + cam.front, cam.up));

    // No update has run since pathView was taken, so the path pose must come back bit for bit.
    cam.setAuto(true);
    EXPECT_EQ(cam.getPosition(), glm::vec3(5, 6, 7));
    EXPECT_EQ(cam.getViewMatrix(), pathView);
}

// No path was written, so the directory has no camera file. At start-up this is fatal, unlike a
// file that goes missing before a reload, where the old path stays.
TEST_F(CameraFixture, MissingPathFileEndsStartUp)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_THROW(Camera(0, 0, 0), std::exception);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File does not exist: assets/camera.txt\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "assets/camera.txt: No such file or directory; holding the camera still\n");
}

TEST_F(CameraFixture, UnreadablePathAtStartUpHoldsAStillPose)
{
    // The constructor prints the message, so capturing has to begin before makeCamera.
    testing::internal::CaptureStdout();
    Camera& cam = makeCamera("1\n2 4\n1 2 3\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "assets/camera.txt: curve 1 ends early (expected 2 points); holding the camera still\n");
    // With no usable curves the pose stays at the constructor's position, but the path clock still
    // advances.
    cam.update(1.5f);
    EXPECT_EQ(cam.getPosition(), glm::vec3(-2, 0, 0));
    EXPECT_EQ(cam.pathYaw, 0.0f);
    EXPECT_EQ(cam.pathPitch, 0.0f);
    EXPECT_EQ(cam.pathFront, glm::vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(cam.pathTime, 1.5f);
}

} // namespace
