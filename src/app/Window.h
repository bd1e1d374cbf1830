#pragma once

#include <glm/glm.hpp>

#include <functional>

class Camera;
class Shader;
struct GLFWwindow;

// The one window, its OpenGL context, the camera and the keyboard and mouse handling.
class Window {
public:
    // Creates the camera, GLFW and the 800 x 600 OpenGL 4.5 core window; throws on failure.
    static void init();
    // Polls events, then applies the held keys with a step clamped to 1/30 s.
    static void processInput();
    // The held-key table of one frame: `elapsed` is the time since the previous frame (clamped
    // to 1/30 s here), `isDown` says whether a GLFW key is held. processInput passes the real
    // keyboard; tests pass a table of their own.
    static void applyKeys(float elapsed, const std::function<bool(int)>& isDown);
    // Sets "projection", "view" and "viewPos" on a program that is in use. While the window is
    // minimised (0 x 0) the projection keeps the aspect ratio of the last real size.
    static void setMatrices(Shader* shader);
    // The camera's projection, as setMatrices uploads it.
    static glm::mat4 getProjection();
    // Sets "screenSize" on a program that is in use.
    static void setScreenSize(Shader* shader);
    static void setFullscreen(bool on);
    // The scene and water geometry passes call this with true before they draw and with false
    // after: with `wireframe` on (F1) they draw lines, and every other pass stays filled.
    static void geometryLines(bool geometryPass);
    static void swapBuffers();
    static bool shouldClose();
    static float getWidth();
    static float getHeight();
    static Camera* getCamera();

    static int width;
    static int height;
    static double lastX;
    static double lastY;
    static bool _fullscreen;
    static int windowedPosX;
    static int windowedPosY;
    static bool wireframe;
    static GLFWwindow* window;
};
