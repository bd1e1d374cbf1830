#pragma once

#include <glm/glm.hpp>

#include <atomic>

class CameraMovement;

// The scene's one viewpoint. It keeps two poses side by side: the free-look pose steered by
// the keyboard and mouse, and the path pose flown along "assets/camera.txt". autoMode picks
// which one the view shows; both keep their state when it changes. Angles are in degrees.
class Camera {
public:
    float yaw = 0;
    float pitch = 0; // within [-89, 89]
    glm::vec3 position;
    glm::vec3 front;
    glm::vec3 up;
    glm::vec3 pathPosition;
    glm::vec3 pathFront;
    glm::vec3 pathUp;
    glm::vec3 worldUp{0, 1, 0};
    float pathYaw = 0;
    float pathPitch = 0;
    float sensitivity = 0.3f;
    float speed = 30; // world units per second
    float pathTime = 0;
    bool autoMode = true;
    bool pathPaused = false; // the path clock holds; the pose still follows pathTime
    CameraMovement* movement = nullptr;
    // Raised by the file watcher's thread, consumed by update on the main thread.
    std::atomic<bool> reloadPath{false};

    // Loads "assets/camera.txt" and registers it with the file watcher, which throws when the
    // file does not exist.
    Camera(float x, float y, float z);
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    glm::mat4 getViewMatrix() const;
    glm::vec3 getPosition() const;

    // Moves and looks act on the free-look pose whatever autoMode says.
    void moveForward(float dt);
    void moveBackward(float dt);
    void moveLeft(float dt);
    void moveRight(float dt);
    void moveUp(float dt);
    void moveDown(float dt);
    void processMouseMovement(float xoffset, float yoffset);

    void updateAngle();
    void setAuto(bool on);
    // Advances the path clock by dt seconds and moves the path pose.
    void update(float dt);
};
