#include "model/GameObject.h"

#include "gpu/Shader.h"
#include "model/AnimatedModel.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>

static_assert(sizeof(aiMatrix4x4) == 16 * sizeof(GLfloat), "bone matrices are uploaded as 16 floats each");

GameObject::GameObject(AnimatedModel* model, bool animated) : animated(animated), model(model) {}

namespace {

// Any axis perpendicular to `v`: crossed with the coordinate axis it leans on least.
glm::vec3 perpendicularTo(glm::vec3 v)
{
    const glm::vec3 a = glm::abs(v);
    const glm::vec3 other = a.x <= a.y && a.x <= a.z ? glm::vec3(1, 0, 0)
                            : a.y <= a.z             ? glm::vec3(0, 1, 0)
                                                     : glm::vec3(0, 0, 1);
    return glm::normalize(glm::cross(v, other));
}

} // namespace

glm::mat4 GameObject::orientation(glm::vec3 forward, glm::vec3 facing)
{
    if (glm::all(glm::lessThanEqual(glm::abs(facing - forward), glm::vec3(FLT_EPSILON))))
        return glm::mat4(1.0f);
    const float cosine = glm::dot(facing, forward);
    const glm::vec3 axis = glm::cross(forward, facing);
    const float sine = glm::length(axis);
    if (sine < 1e-6f) {
        if (cosine > 0.0f)
            return glm::mat4(1.0f);
        // Facing straight back: the cross product gives no axis, so turn half round about
        // one perpendicular to forward.
        return glm::rotate(glm::mat4(1.0f), glm::pi<float>(), perpendicularTo(forward));
    }
    // The angle from both sine and cosine: acos of the dot product alone loses small angles and
    // gives NaN where rounding pushes the dot product of two unit vectors past 1.
    return glm::rotate(glm::mat4(1.0f), std::atan2(sine, cosine), axis / sine);
}

glm::mat4 GameObject::modelMatrix() const
{
    const float speed = glm::length(velocity);
    const glm::vec3 facing = double(speed) > 1e-8 ? velocity / speed : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::mat4 t = glm::translate(glm::mat4(1.0f), position);
    const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(scale));
    return t * s * orientation(model->forward, facing);
}

void GameObject::render(Shader* shader, bool outline)
{
    shader->setMat4("model", modelMatrix());
    if (animated && model->hasClip()) {
        std::vector<aiMatrix4x4> transforms;
        model->getBoneTransforms(animationTime, transforms);
        // The programs hold 100 matrices; a larger skeleton was reported at import.
        const std::size_t count = std::min(transforms.size(), std::size_t(AnimatedModel::maxBones));
        GLfloat block[AnimatedModel::maxBones * 16] = {};
        std::memcpy(block, transforms.data(), count * sizeof(aiMatrix4x4));
        // Assimp's matrices are row-major; GL transposes them on the way in.
        glUniformMatrix4fv(glGetUniformLocation(shader->ID, "gBones"), GLsizei(count), GL_TRUE, block);
    } else if (animated) {
        // Without a clip there is no pose to upload: draw unskinned, in the rest pose.
        shader->setInt("animated", 0);
    }
    if (outline)
        model->drawOutline(*shader);
    else
        model->draw(*shader);
}
