/*
 * Draws GameObjects with a real program and reads its uniforms back to see which bone matrices the
 * draw wrote. Before each test the fixture fills all of gBones with a sentinel and sets "animated"
 * to 1, so a matrix still holding the sentinel was not uploaded, and a 0 in "animated" was written
 * later. The expected matrices come from the model's own getBoneTransforms, asked for the same
 * time as the object's animationTime.
 */
#include "ModelFixtures.h"
#include "gpu/Shader.h"
#include "model/AnimatedModel.h"
#include "model/GameObject.h"
#include "support/GlContext.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

namespace {

// Indexes "gBones" by attribute, so the whole array stays active in the program.
const char* skinning = R"(#version 450 core
layout(location = 0) in vec3 aPos;
layout(location = 5) in ivec4 boneIds;
layout(location = 6) in vec4 boneWeights;
uniform mat4 gBones[100];
uniform mat4 model;
uniform int animated;
void main() {
    mat4 skin = mat4(1.0);
    if (animated == 1)
        skin = gBones[boneIds.x] * boneWeights.x + gBones[boneIds.y] * boneWeights.y
             + gBones[boneIds.z] * boneWeights.z + gBones[boneIds.w] * boneWeights.w;
    gl_Position = model * skin * vec4(aPos, 1.0);
}
)";

const char* flat = R"(#version 450 core
out vec4 color;
void main() { color = vec4(1.0); }
)";

// The bottom row of a bone's matrix is 0, 0, 0, 1, so sixteen sevens cannot be mistaken for a
// pose.
constexpr float sentinel = 7.0f;

class BoneUpload : public testing::Test {
protected:
    void SetUp() override
    {
        GlContext::hidden();
        shader = ModelFixtures::program(dir, skinning, flat);
        shader->use();
        // Sixteen floats for each of the hundred matrices. The count must match the array size in
        // the shader, or the tail would not hold the sentinel.
        std::vector<float> filler(100 * 16, sentinel);
        glUniformMatrix4fv(glGetUniformLocation(shader->ID, "gBones"), 100, GL_FALSE, filler.data());
        shader->setInt("animated", 1);
    }

    std::vector<float> bone(int index)
    {
        std::vector<float> m(16);
        // GL gives each array element a location of its own, found by a name such as "gBones[3]".
        const std::string name = "gBones[" + std::to_string(index) + "]";
        glGetUniformfv(shader->ID, glGetUniformLocation(shader->ID, name.c_str()), m.data());
        return m;
    }

    // Matrices from 'from' on still hold the sentinel.
    void expectUntouchedFrom(int from)
    {
        for (int i = from; i < 100; ++i)
            EXPECT_EQ(bone(i), std::vector<float>(16, sentinel)) << "gBones[" << i << "]";
    }

    TempDir dir;
    std::unique_ptr<Shader> shader;
};

} // namespace

TEST_F(BoneUpload, AnimatedObjectWritesItsBonesTransposed)
{
    AnimatedModel model(ModelFixtures::writeTwoBoneGltf(dir), glm::vec3(1, 0, 0));
    GameObject object(&model, true);
    object.position = {0.25f, 0, 0};
    object.animationTime = 0.5f;
    object.render(shader.get());

    std::vector<aiMatrix4x4> expected;
    model.getBoneTransforms(0.5f, expected);
    // Fatal, because the loop indexes both matrices.
    ASSERT_EQ(expected.size(), 2u);
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        const std::vector<float> uploaded = bone(b);
        // GL stores columns: element (row r, column c) of Assimp's matrix sits at c * 4 + r.
        for (unsigned int r = 0; r < 4; ++r)
            for (unsigned int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(uploaded[c * 4 + r], expected[std::size_t(b)][r][c]);
    }
    // An identity equals its own transpose, so without a bend the comparison above could not tell
    // whether the matrix was transposed.
    EXPECT_FALSE(expected[1].IsIdentity()); // halfway through the clip the tip is bent
    expectUntouchedFrom(2);

    std::vector<float> modelMatrix(16);
    glGetUniformfv(shader->ID, glGetUniformLocation(shader->ID, "model"), modelMatrix.data());
    const glm::mat4 m = object.modelMatrix();
    EXPECT_EQ(modelMatrix, std::vector<float>(glm::value_ptr(m), glm::value_ptr(m) + 16));
}

TEST_F(BoneUpload, StillObjectsAndModelsWithoutClipUploadNothing)
{
    AnimatedModel skinned(ModelFixtures::writeTwoBoneGltf(dir), glm::vec3(1, 0, 0));
    // The model does have a clip here; only the object's flag is false.
    GameObject still(&skinned, false);
    still.render(shader.get());
    expectUntouchedFrom(0);

    // An animated object whose model has no clip (a failed import, a still file) is drawn
    // unskinned: no bones, and the program is told not to skin.
    dir.write("plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    testing::internal::CaptureStdout();
    // No such file was written. The capture around the constructor keeps its error text out of the
    // test output.
    AnimatedModel missing((dir.path() / "missing.gltf").string(), glm::vec3(1, 0, 0));
    testing::internal::GetCapturedStdout();
    AnimatedModel plain((dir.path() / "plain.obj").string(), glm::vec3(1, 0, 0));
    for (AnimatedModel* model : {&missing, &plain}) {
        // Set again for each model, because the draw before left it at 0.
        shader->setInt("animated", 1);
        GameObject object(model, true);
        object.render(shader.get());
        expectUntouchedFrom(0);
        // Starts at -1, so a failed query does not pass for the expected 0.
        GLint animated = -1;
        glGetUniformiv(shader->ID, glGetUniformLocation(shader->ID, "animated"), &animated);
        EXPECT_EQ(animated, 0);
    }
}

TEST_F(BoneUpload, LargerSkeletonsSayOnceAndUploadTheFirstHundred)
{
    const std::string path = ModelFixtures::writeChainGltf(dir, "chain.gltf", 102);
    // Starts before the import and ends after two draws, so a message repeated per draw, or any
    // other output, fails the comparison.
    testing::internal::CaptureStdout();
    AnimatedModel model(path, glm::vec3(1, 0, 0));
    GameObject object(&model, true);
    object.animationTime = 0.5f;
    object.render(shader.get());
    object.render(shader.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              path + ": 102 bones, more than the 100 the programs hold; only the first 100 are posed\n");
    // The model keeps all its bones; the limit of a hundred applies to the upload.
    ASSERT_EQ(model.bones.size(), 102u);

    std::vector<aiMatrix4x4> pose;
    model.getBoneTransforms(0.5f, pose);
    // The first and the last slot of the array.
    for (int b : {0, 99}) {
        const std::vector<float> uploaded = bone(b);
        // The chain's first bone turns 45 degrees by this time and the others inherit it, so this
        // element is about 0.707 in both slots. An identity would have 0 there.
        EXPECT_FLOAT_EQ(uploaded[1], pose[std::size_t(b)].b1) << "gBones[" << b << "]"; // row 1, column 0
        EXPECT_NE(uploaded[1], sentinel);
    }
}
