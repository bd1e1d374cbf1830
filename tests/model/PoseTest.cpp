// Bone tables and pose sampling: no GL context needed, the imported scene is enough.
#include "ModelFixtures.h"
#include "model/AnimatedModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

aiVector3D apply(const aiMatrix4x4& m, aiVector3D p) { return m * p; }

void expectNear(aiVector3D actual, aiVector3D expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct TwoBoneModel {
    TempDir dir;
    AnimatedModel model{ModelFixtures::writeTwoBoneGltf(dir), glm::vec3(1, 0, 0), AnimatedModel::Import::SkeletonOnly};
};

} // namespace

TEST(BoneImport, TwoBoneFileFillsTablesAndSlots)
{
    TwoBoneModel f;
    AnimatedModel& m = f.model;
    ASSERT_NE(m.scene, nullptr);
    EXPECT_TRUE(m.meshes.empty()); // skeleton only: nothing uploaded
    ASSERT_EQ(m.boneIndexByName.size(), 2u);
    EXPECT_EQ(m.boneIndexByName.at("Root"), 0);
    EXPECT_EQ(m.boneIndexByName.at("Tip"), 1);
    ASSERT_EQ(m.bones.size(), 2u);
    expectNear(apply(m.bones[1].offset, {0, 1, 0}), {0, 0, 0}); // Tip's bind pose is one unit up
    EXPECT_EQ(m.bones[0].finalTransform, aiMatrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    // The strip comes first (base 0), the unskinned prop after its six vertices.
    EXPECT_EQ(m.meshBaseVertex, (std::vector<int>{0, 6}));
    ASSERT_EQ(m.vertexBones.size(), 9u);
    struct Expected { int ids[2]; float weights[2]; };
    const Expected expected[6] = {{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}, {{0, 1}, {0.5f, 0.5f}},
                                  {{0, 1}, {0.5f, 0.5f}}, {{1, 0}, {1, 0}}, {{1, 0}, {1, 0}}};
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE("vertex " + std::to_string(v));
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(m.vertexBones[v].ids[s], expected[v].ids[s]);
            EXPECT_FLOAT_EQ(m.vertexBones[v].weights[s], expected[v].weights[s]);
        }
        EXPECT_EQ(m.vertexBones[v].weights[2], 0.0f);
    }
    for (int v = 6; v < 9; ++v)
        EXPECT_EQ(m.vertexBones[v].weights[0], 0.0f);
}

TEST(BoneImport, SlotsKeepFourInfluencesAndSkipZeroWeights)
{
    TwoBoneModel f;
    AnimatedModel& m = f.model;
    // A fresh one-vertex mesh range after the imported ones.
    m.meshBaseVertex.push_back(int(m.vertexBones.size()));
    m.vertexBones.resize(m.vertexBones.size() + 1);
    const int meshIndex = int(m.meshBaseVertex.size()) - 1;

    const struct { const char* name; float weight; } influences[] = {
        {"A", 0.1f}, {"Zero", 0.0f}, {"B", 0.2f}, {"C", 0.3f}, {"D", 0.4f}, {"Fifth", 0.5f}};
    for (const auto& influence : influences) {
        aiBone bone;
        bone.mName = influence.name;
        bone.mNumWeights = 1;
        bone.mWeights = new aiVertexWeight[1]{aiVertexWeight(0, influence.weight)};
        m.parse_single_bone(meshIndex, &bone);
    }
    const VertexBoneSlots& slots = m.vertexBones.back();
    const int expectedIds[4] = {m.boneIndexByName.at("A"), m.boneIndexByName.at("B"), m.boneIndexByName.at("C"),
                                m.boneIndexByName.at("D")};
    const float expectedWeights[4] = {0.1f, 0.2f, 0.3f, 0.4f}; // not renormalised
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(slots.ids[s], expectedIds[s]);
        EXPECT_FLOAT_EQ(slots.weights[s], expectedWeights[s]);
    }
    // Every name still got an index and an entry, even without a slot.
    EXPECT_EQ(m.bones.size(), m.boneIndexByName.size());
    EXPECT_EQ(m.boneIndexByName.size(), 8u);

    // A bone met again in a later mesh keeps its index and its first offset.
    aiBone again;
    again.mName = "Tip";
    aiMatrix4x4::Translation({9, 9, 9}, again.mOffsetMatrix);
    const aiMatrix4x4 firstOffset = m.bones[1].offset;
    m.parse_single_bone(meshIndex, &again);
    EXPECT_EQ(m.boneIndexByName.at("Tip"), 1);
    EXPECT_EQ(m.bones[1].offset, firstOffset);
}

TEST(BonePose, TwoBoneClipBendsTheTipAndLoops)
{
    TwoBoneModel f;
    AnimatedModel& m = f.model;
    ASSERT_TRUE(m.hasClip());
    const float clipSeconds = float(m.scene->mAnimations[0]->mDuration / m.scene->mAnimations[0]->mTicksPerSecond);
    ASSERT_NEAR(clipSeconds, 1.0f, 1e-6f);

    std::vector<aiMatrix4x4> pose;
    const float h = std::sqrt(0.5f);
    const struct { float seconds; aiVector3D tipEnd; } cases[] = {
        {0.0f, {0, 2, 0}},          // first key: rest
        {0.5f, {-h, 1 + h, 0}},     // halfway: 45 degrees about +Z around the Tip joint
        {1.0f, {0, 2, 0}},          // a whole clip wraps to time 0
        {1.5f, {-h, 1 + h, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        m.getBoneTransforms(c.seconds, pose);
        ASSERT_EQ(pose.size(), 2u);
        expectNear(apply(pose[0], {0.5f, 0, 0}), {0.5f, 0, 0}); // Root is not animated
        expectNear(apply(pose[1], {0, 2, 0}), c.tipEnd);
    }
}

// A hand-made scene: "Root" with one child "Bone" driven by a position channel.
class HandScene : public testing::Test {
protected:
    TwoBoneModel f;
    std::unique_ptr<aiScene> scene = std::make_unique<aiScene>();
    aiNodeAnim* channel = new aiNodeAnim;
    aiAnimation* clip = new aiAnimation;
    aiNode* bone = new aiNode("Bone");

    void SetUp() override
    {
        scene->mRootNode = new aiNode("Root");
        scene->mRootNode->addChildren(1, &bone);
        channel->mNodeName = "Bone";
        setKeys(channel->mPositionKeys, channel->mNumPositionKeys, {{0.0, {0, 0, 0}}, {100.0, {100, 0, 0}}});
        channel->mRotationKeys = new aiQuatKey[1]{aiQuatKey(0.0, aiQuaternion())};
        channel->mNumRotationKeys = 1;
        setKeys(channel->mScalingKeys, channel->mNumScalingKeys, {{0.0, {1, 1, 1}}});
        clip->mDuration = 100.0;
        clip->mChannels = new aiNodeAnim*[1]{channel};
        clip->mNumChannels = 1;
        scene->mAnimations = new aiAnimation*[1]{clip};
        scene->mNumAnimations = 1;

        AnimatedModel& m = f.model;
        m.scene = scene.get();
        m.boneIndexByName = {{"Bone", 0}};
        m.bones = {BoneEntry{aiMatrix4x4(), aiMatrix4x4()}};
        m.globalInverseTransform = aiMatrix4x4();
    }

    static void setKeys(aiVectorKey*& keys, unsigned int& count, std::vector<aiVectorKey> values)
    {
        delete[] keys;
        keys = new aiVectorKey[values.size()];
        std::copy(values.begin(), values.end(), keys);
        count = unsigned(values.size());
    }

    aiVector3D boneOrigin(float seconds)
    {
        std::vector<aiMatrix4x4> pose;
        f.model.getBoneTransforms(seconds, pose);
        EXPECT_EQ(pose.size(), 1u);
        return pose.empty() ? aiVector3D() : apply(pose[0], {0, 0, 0});
    }
};

TEST_F(HandScene, SecondsBecomeLoopedTicks)
{
    const struct { double ticksPerSecond; double duration; float seconds; float x; } cases[] = {
        {0.0, 100.0, 1.0f, 25.0f},   // no rate in the file: 25 ticks per second
        {10.0, 100.0, 1.0f, 10.0f},
        {0.0, 100.0, 4.0f, 0.0f},    // exactly one clip length wraps to 0
        {0.0, 100.0, 5.0f, 25.0f},
        {0.0, 100.0, -1.0f, -25.0f}, // the remainder keeps the sign, extrapolating backwards
        {0.0, -100.0, 5.0f, 25.0f},  // a negative length loops like its magnitude
        {25.0, 0.0, 3.0f, 0.0f},     // a clip without length holds its first pose
        {25.0, NAN, 3.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tps " << c.ticksPerSecond << " duration " << c.duration << " t " << c.seconds);
        clip->mTicksPerSecond = c.ticksPerSecond;
        clip->mDuration = c.duration;
        const aiVector3D origin = boneOrigin(c.seconds);
        EXPECT_NEAR(origin.x, c.x, 1e-3f);
        EXPECT_FALSE(std::isnan(origin.x));
    }
}

TEST_F(HandScene, MissingKindTakesTheNodesOwnComponent)
{
    aiMatrix4x4::Translation({0, 7, 0}, bone->mTransformation);
    delete[] channel->mPositionKeys;
    channel->mPositionKeys = nullptr;
    channel->mNumPositionKeys = 0;
    expectNear(boneOrigin(1.0f), {0, 7, 0});
}

TEST_F(HandScene, NoClipMeansRestPoseAndNoBonesMeansEmptyPose)
{
    scene->mNumAnimations = 0; // the array is still freed by the scene
    std::vector<aiMatrix4x4> pose;
    f.model.getBoneTransforms(1.0f, pose);
    ASSERT_EQ(pose.size(), 1u);
    EXPECT_TRUE(pose[0].IsIdentity());

    scene->mNumAnimations = 1;
    f.model.boneIndexByName.clear();
    f.model.bones.clear();
    f.model.getBoneTransforms(1.0f, pose);
    EXPECT_TRUE(pose.empty());
}

TEST(KeySampling, SearchAndExtrapolationAlongTheFirstSegment)
{
    const struct { std::vector<double> times; std::vector<float> xs; float t; unsigned int index; float x; } cases[] = {
        {{0, 10, 12}, {0, 10, 0}, -5, 0, -5},   // before the first key: backwards along segment 0
        {{0, 10, 12}, {0, 10, 0}, 0, 0, 0},
        {{0, 10, 12}, {0, 10, 0}, 5, 0, 5},
        {{0, 10, 12}, {0, 10, 0}, 10, 1, 10},   // a key's own time starts its segment
        {{0, 10, 12}, {0, 10, 0}, 11, 1, 5},
        {{0, 10, 12}, {0, 10, 0}, 12, 0, 12},   // at and past the last key: segment 0, factor above 1
        {{0, 10, 12}, {0, 10, 0}, 15, 0, 15},
        {{4}, {3}, 50, 0, 3},                   // a single key holds
        {{3, 3, 10}, {1, 2, 9}, 1, 0, 1},       // two keys at one time hold the first, no NaN
        {{3, 3, 10}, {1, 2, 9}, 12, 0, 1},
        {{3, 3, 10}, {1, 2, 9}, 5, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.times.size() << " first " << c.times[0] << " t " << c.t);
        aiNodeAnim channel;
        channel.mNumPositionKeys = unsigned(c.times.size());
        channel.mPositionKeys = new aiVectorKey[c.times.size()];
        for (std::size_t k = 0; k < c.times.size(); ++k)
            channel.mPositionKeys[k] = aiVectorKey(c.times[k], aiVector3D(c.xs[k], 1, 0));
        EXPECT_EQ(AnimatedModel::FindPosition(c.t, &channel), c.index);
        aiVector3D out;
        AnimatedModel::CalcInterpolatedPosition(out, c.t, &channel);
        EXPECT_NEAR(out.x, c.x, 1e-5f);
        EXPECT_FLOAT_EQ(out.y, 1.0f);
    }
}

TEST(KeySampling, RotationTakesTheShortArcAndIsNormalised)
{
    const float s = std::sqrt(0.5f);
    aiNodeAnim channel;
    channel.mNumRotationKeys = 2;
    // The second key is -q for a quarter turn about +Z: the same orientation, opposite sign.
    channel.mRotationKeys = new aiQuatKey[2]{aiQuatKey(0.0, aiQuaternion(1, 0, 0, 0)),
                                             aiQuatKey(10.0, aiQuaternion(-s, 0, 0, -s))};
    const struct { float t; float degrees; } cases[] = {{0, 0}, {5, 45}, {10, 90}, {2.5f, 22.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        aiQuaternion q;
        AnimatedModel::CalcInterpolatedRotation(q, c.t, &channel);
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-5f);
        const aiMatrix3x3 r = q.GetMatrix();
        const float radians = c.degrees * float(M_PI) / 180.0f;
        EXPECT_NEAR(r.a1, std::cos(radians), 1e-4f); // x axis turned about +Z by the expected angle
        EXPECT_NEAR(r.b1, std::sin(radians), 1e-4f);
        EXPECT_NEAR(r.c3, 1.0f, 1e-4f);
    }
}
