#include "camera/Camera.h"

#include "app/FileWatcher.h"
#include "camera/CameraMovement.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct Basis {
    glm::vec3 direction;
    glm::vec3 up;
};

Basis basisFromAngles(float yawDegrees, float pitchDegrees, const glm::vec3& worldUp)
{
    const float degreesToRadians = 0.017453292f;
    // The trig runs in double and is stored as float, so both poses turn identically however
    // large yaw grows.
    const double yaw = yawDegrees * degreesToRadians;
    const double pitch = pitchDegrees * degreesToRadians;
    const glm::vec3 d(static_cast<float>(std::cos(yaw) * std::cos(pitch)), static_cast<float>(std::sin(pitch)),
                      static_cast<float>(std::sin(yaw) * std::cos(pitch)));
    const glm::vec3 direction = glm::normalize(d);
    const glm::vec3 right = glm::normalize(glm::cross(direction, worldUp));
    return {direction, glm::normalize(glm::cross(right, direction))};
}

} // namespace

Camera::Camera(float x, float y, float z) : position(x, y, z), pathPosition(x, y, z)
{
    // Until a path has been read the path pose holds still at the start position, looking
    // along +X, so the renderer's first question has an answer.
    auto path = std::make_unique<CameraMovement>();
    path->reload();
    // Throws for a missing file, which is how start-up ends without assets.
    FileWatcher::add("assets/camera.txt", [this] { reloadPath = true; });
    movement = path.release();
    updateAngle();
}

Camera::~Camera()
{
    // The watcher's callback captures this camera: stop the watcher before destroying one.
    delete movement;
}

glm::mat4 Camera::getViewMatrix() const
{
    if (autoMode)
        return glm::lookAt(pathPosition, pathPosition + pathFront, pathUp);
    return glm::lookAt(position, position + front, up);
}

glm::vec3 Camera::getPosition() const
{
    return autoMode ? pathPosition : position;
}

void Camera::moveForward(float dt)
{
    // Only the horizontal part of the view counts, re-normalised, so looking up or down
    // neither slows the walk nor changes the height.
    position += glm::normalize(glm::vec3(front.x, 0, front.z)) * (dt * speed);
}

void Camera::moveBackward(float dt)
{
    position -= glm::normalize(glm::vec3(front.x, 0, front.z)) * (dt * speed);
}

void Camera::moveLeft(float dt)
{
    position -= glm::normalize(glm::cross(front, worldUp)) * (dt * speed);
}

void Camera::moveRight(float dt)
{
    position += glm::normalize(glm::cross(front, worldUp)) * (dt * speed);
}

void Camera::moveUp(float dt)
{
    position += worldUp * (dt * speed);
}

void Camera::moveDown(float dt)
{
    position -= worldUp * (dt * speed);
}

void Camera::processMouseMovement(float xoffset, float yoffset)
{
    yaw += xoffset * sensitivity;
    // Short of +-90 so that the view never lines up with worldUp, where the right vector
    // would vanish.
    const float p = pitch + yoffset * sensitivity;
    pitch = p > 89 ? 89.0f : std::max(-89.0f, p);
    updateAngle();
}

void Camera::updateAngle()
{
    const Basis look = basisFromAngles(yaw, pitch, worldUp);
    front = look.direction;
    up = look.up;
    const Basis path = basisFromAngles(pathYaw, pathPitch, worldUp);
    pathFront = path.direction;
    pathUp = path.up;
}

void Camera::setAuto(bool on)
{
    autoMode = on;
}

void Camera::update(float dt)
{
    // Cleared before reading, so a save that lands during the reload is read next frame.
    if (reloadPath.exchange(false))
        movement->reload();
    // The clock never restarts, also not on a reload: an edited path may make the camera jump.
    if (!pathPaused)
        pathTime += dt;
    CameraPos pose;
    if (movement->poseAt(pathTime, pose)) {
        pathPosition = pose.position;
        pathYaw = pose.yaw;
        pathPitch = pose.pitch;
    }
    updateAngle();
}
