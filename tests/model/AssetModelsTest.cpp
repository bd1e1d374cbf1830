// The scene's own model files, as the world loads them.
#include "model/AnimatedModel.h"
#include "support/GlContext.h"
#include "support/TempDir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What the skinning program computes for one vertex: the weighted sum of its bone matrices.
aiVector3D skinned(const Vertex& v, const std::vector<aiMatrix4x4>& pose)
{
    const aiVector3D p(v.position.x, v.position.y, v.position.z);
    aiVector3D out(0, 0, 0);
    // All four slots are added. A slot of weight 0 adds nothing, but its id must still lie inside
    // pose. With weights 0.75 and 0.25 the result lies a quarter of the way from the first bone's
    // position to the second's.
    for (int s = 0; s < 4; ++s)
        out += v.boneWeights[s] * (pose[std::size_t(v.boneIds[s])] * p);
    return out;
}

} // namespace

TEST(AssetModels, AllFiveImportWithTheirImages)
{
    GlContext::hidden();
    // The asset paths are relative to the source directory.
    ScopedWorkingDir cwd(sourceDir());
    for (const char* path : {"assets/models/whiteshark/WhiteShark.gltf", "assets/models/lowpoly-fish/lowfish.gltf",
                             "assets/models/Crate/Crate1.obj", "assets/models/floor/floor.obj",
                             "assets/models/sphere/sphere.obj"}) {
        SCOPED_TRACE(path);
        // The capture spans just the constructor, so any text in it comes from this import.
        testing::internal::CaptureStdout();
        AnimatedModel model(path, glm::vec3(0, 0, 1));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // no import or image error
        EXPECT_FALSE(model.meshes.empty());
        EXPECT_FALSE(model.texturesLoaded.empty());
        for (const Mesh& mesh : model.meshes) {
            // Fatal, because the next line reads element 0.
            ASSERT_FALSE(mesh.textures.empty());
            EXPECT_EQ(mesh.textures[0].type, "texture_diffuse");
        }
    }
}

TEST(AssetModels, SharkSwimsWithItsTailFishIsStill)
{
    GlContext::hidden();
    ScopedWorkingDir cwd(sourceDir());
    AnimatedModel fish("assets/models/lowpoly-fish/lowfish.gltf", glm::vec3(0, -1, 0));
    EXPECT_FALSE(fish.hasClip()); // the swarm's fish are drawn unskinned

    AnimatedModel shark("assets/models/whiteshark/WhiteShark.gltf", glm::vec3(0, 0, 1));
    ASSERT_TRUE(shark.hasClip());
    ASSERT_GT(shark.bones.size(), 1u);
    ASSERT_LE(shark.bones.size(), std::size_t(AnimatedModel::maxBones));
    // The measurements below look at meshes[0] alone, so a second mesh would go unmeasured.
    ASSERT_EQ(shark.meshes.size(), 1u);
    const std::vector<Vertex>& vertices = shark.meshes[0].vertices;
    for (const Vertex& v : vertices) {
        // The weighted sum in skinned() is not divided by the total: weights adding up to 0.5
        // would pull the vertex halfway to the origin and distort the distances measured below.
        const float total = v.boneWeights[0] + v.boneWeights[1] + v.boneWeights[2] + v.boneWeights[3];
        ASSERT_NEAR(total, 1.0f, 0.01f) << "every vertex follows its bones in full";
    }

    // The shark faces +Z: the tail is the far end along -Z, the head the other end.
    const auto [minIt, maxIt] = std::minmax_element(vertices.begin(), vertices.end(),
                                                    [](const Vertex& a, const Vertex& b) { return a.position.z < b.position.z; });
    const float tailEnd = minIt->position.z, headEnd = maxIt->position.z;
    const float length = headEnd - tailEnd;

    const aiAnimation* clip = shark.scene->mAnimations[0];
    // Assimp leaves the rate at 0 when the file names none; 25 stands in then. The duration is in
    // ticks, so 50 ticks at 25 per second last 2 seconds.
    const float ticksPerSecond = clip->mTicksPerSecond != 0.0 ? float(clip->mTicksPerSecond) : 25.0f;
    const float clipSeconds = float(clip->mDuration) / ticksPerSecond;
    std::vector<aiMatrix4x4> early, later;
    shark.getBoneTransforms(0.0f, early);
    // A quarter of the way in, because a looping clip may be back at its first pose at the end.
    shark.getBoneTransforms(0.25f * clipSeconds, later);

    float tailMove = 0.0f, headMove = 0.0f;
    int tailCount = 0, headCount = 0;
    for (const Vertex& v : vertices) {
        const float moved = (skinned(v, later) - skinned(v, early)).Length();
        // Sorted by the unposed z. For a body from -2 to 2 the length is 4, so the tail is z below
        // -1.4 and the head z above 1.4; the middle counts for neither.
        if (v.position.z < tailEnd + 0.15f * length) {
            tailMove += moved;
            ++tailCount;
        } else if (v.position.z > headEnd - 0.15f * length) {
            headMove += moved;
            ++headCount;
        }
    }
    // Both counts are divisors below.
    ASSERT_GT(tailCount, 0);
    ASSERT_GT(headCount, 0);
    tailMove /= float(tailCount);
    headMove /= float(headCount);
    RecordProperty("tail_move", std::to_string(tailMove));
    RecordProperty("head_move", std::to_string(headMove));
    // Measured against the body length, so the model's scale does not matter.
    EXPECT_GT(tailMove, 0.05f * length); // the tail sweeps visibly
    EXPECT_GT(tailMove, 2.0f * headMove); // and more than the head does
}
