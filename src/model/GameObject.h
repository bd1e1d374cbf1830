#pragma once

#include <glm/glm.hpp>

class AnimatedModel;
class Shader;

// One placed instance of a model. Several objects may share a model; the object never owns it.
class GameObject {
public:
    glm::vec3 position{0.0f};
    float scale = 1.0f;
    glm::vec3 velocity{0.0f}; // world units per second; also the direction the object faces
    float animationTime = 0.0f; // seconds played
    bool animated;
    AnimatedModel* model;

    GameObject(AnimatedModel* model, bool animated);

    // Writes "model" (and "gBones" when animated) and draws with the program the caller has bound;
    // `outline` draws the model's coarse outline instead (AnimatedModel::drawOutline).
    void render(Shader* shader, bool outline = false);

    // Model matrix translate · scale · rotate: the translation is not scaled.
    glm::mat4 modelMatrix() const;
    // The rotation that turns the model's forward direction onto `facing` (a unit vector).
    static glm::mat4 orientation(glm::vec3 forward, glm::vec3 facing);
};
