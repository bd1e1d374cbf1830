// Every model imports with the program's import flags and carries what the scene relies on.
#include "support/TempDir.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct ModelFile {
    // The key only labels failures; the path is relative to the source tree.
    const char* key;
    const char* path;
};

const ModelFile models[] = {
    {"whiteshark", "assets/models/whiteshark/WhiteShark.gltf"},
    {"fish", "assets/models/lowpoly-fish/lowfish.gltf"},
    {"crate", "assets/models/Crate/Crate1.obj"},
    {"ground", "assets/models/floor/floor.obj"},
    {"sphere", "assets/models/sphere/sphere.obj"},
};

// The program's flags (triangulate, smooth normals, flipped UVs, tangents: 0x800049), plus the
// validation step, which refuses malformed scenes that the program would read wrongly.
const aiScene* import(Assimp::Importer& importer, const std::string& path)
{
    const unsigned flags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_FlipUVs
                           | aiProcess_CalcTangentSpace;
    // Tangents 0x1, triangulate 0x8, smooth normals 0x40 and flipped UVs 0x800000 add up to
    // 0x800049.
    EXPECT_EQ(flags, 0x800049u);
    // The importer owns the scene, which is why the caller passes one in: the returned pointer is
    // valid only as long as that importer lives and reads no other file.
    const aiScene* scene = importer.ReadFile((sourceDir() / path).string(), flags | aiProcess_ValidateDataStructure);
    EXPECT_NE(scene, nullptr) << path << ": " << importer.GetErrorString();
    if (scene) {
        // Assimp can return a scene and still mark it incomplete, so a non-null pointer alone does
        // not prove a full import.
        EXPECT_FALSE(scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) << path;
    }
    return scene;
}

bool decodes(const std::string& file)
{
    int w = 0, h = 0, c = 0;
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &c, 0);
    // Freeing null does nothing, so a failed load needs no branch of its own.
    stbi_image_free(data);
    return data != nullptr && w > 0 && h > 0;
}

void collectNodeNames(const aiNode* node, std::set<std::string>& names)
{
    // Walks the tree depth first, starting with the node it is given; nodes that share a name
    // leave one entry.
    names.insert(node->mName.C_Str());
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        collectNodeNames(node->mChildren[i], names);
}

// Largest angle, in degrees, between any two rotation keys of a channel.
double rotationSwing(const aiNodeAnim* channel)
{
    // Each pair of keys is compared, because the widest swing need not lie between neighbouring
    // keys or between the first and the last. A channel with fewer than two keys yields 0.
    double widest = 0;
    for (unsigned i = 0; i < channel->mNumRotationKeys; ++i)
        for (unsigned j = i + 1; j < channel->mNumRotationKeys; ++j) {
            const aiQuaternion& a = channel->mRotationKeys[i].mValue;
            const aiQuaternion& b = channel->mRotationKeys[j].mValue;
            // For unit quaternions the dot product is the cosine of half the angle between the
            // rotations. The absolute value is needed because q and -q are the same rotation. A
            // dot of 0.9659 is a half angle of 15 degrees, so a swing of 30. The cap at 1 keeps
            // rounding from pushing acos out of its domain and returning NaN.
            const double dot = std::abs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
            widest = std::max(widest, 2.0 * std::acos(std::min(1.0, dot)) * 180.0 / M_PI);
        }
    return widest;
}

} // namespace

TEST(Models, ImportWithTheProgramsFlagsAndEveryMaterialTextureDecodes)
{
    for (const ModelFile& m : models) {
        SCOPED_TRACE(m.key);
        Assimp::Importer importer;
        const aiScene* scene = import(importer, m.path);
        // The import has already recorded the failure, so the loop moves on and the remaining
        // models are still tested.
        if (!scene)
            continue;
        EXPECT_GT(scene->mNumMeshes, 0u);
        const std::string path = (sourceDir() / m.path).string();
        // Texture names in a material are taken as relative to the model's own folder. A material
        // that names no texture passes, as the loops below then have nothing to visit.
        const std::string directory = path.substr(0, path.find_last_of('/'));
        for (unsigned i = 0; i < scene->mNumMaterials; ++i)
            for (aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_SPECULAR, aiTextureType_HEIGHT, aiTextureType_AMBIENT})
                for (unsigned t = 0; t < scene->mMaterials[i]->GetTextureCount(type); ++t) {
                    aiString file;
                    scene->mMaterials[i]->GetTexture(type, t, &file);
                    EXPECT_TRUE(decodes(directory + "/" + file.C_Str())) << "material " << i << " names " << file.C_Str();
                }
    }
}

TEST(Models, FishHasTextureCoordinatesAndADiffuseTexture)
{
    Assimp::Importer importer;
    const aiScene* scene = import(importer, "assets/models/lowpoly-fish/lowfish.gltf");
    ASSERT_NE(scene, nullptr);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[i];
        EXPECT_TRUE(mesh->HasTextureCoords(0)) << "mesh " << i;
        // Looks up the material this mesh really uses, so a texture on some unrelated material
        // does not count.
        EXPECT_GT(scene->mMaterials[mesh->mMaterialIndex]->GetTextureCount(aiTextureType_DIFFUSE), 0u) << "mesh " << i;
    }
}

TEST(Models, SharkIsSkinnedWithAtMostFourNormalisedInfluencesAndAClipThatMovesIt)
{
    Assimp::Importer importer;
    const aiScene* scene = import(importer, "assets/models/whiteshark/WhiteShark.gltf");
    ASSERT_NE(scene, nullptr);
    std::set<std::string> nodes;
    collectNodeNames(scene->mRootNode, nodes);

    // The first set holds every bone name and is checked against the limit of 100; a bone shared
    // by several meshes counts once. The second keeps bones with at least one non-zero weight and
    // later decides which animation channels matter.
    std::set<std::string> boneNames, bonesThatMoveVertices;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        ASSERT_TRUE(mesh->HasBones()) << "mesh " << m << " has no bones";
        // Assimp lists weights by bone, while the limits apply by vertex, so counts and sums are
        // gathered per vertex across the bones first.
        std::vector<int> influences(mesh->mNumVertices, 0);
        std::vector<double> total(mesh->mNumVertices, 0.0);
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            boneNames.insert(bone->mName.C_Str());
            // A bone without a node of its name keeps a zero matrix and collapses its vertices.
            EXPECT_TRUE(nodes.count(bone->mName.C_Str())) << "bone " << bone->mName.C_Str() << " has no node";
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& vw = bone->mWeights[w];
                // A zero weight moves nothing, so it neither takes one of the four places nor
                // marks its bone as moving vertices.
                if (vw.mWeight == 0.0f)
                    continue;
                ++influences[vw.mVertexId];
                total[vw.mVertexId] += vw.mWeight;
                bonesThatMoveVertices.insert(bone->mName.C_Str());
            }
        }
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            // Weights of 0.4, 0.3, 0.2 and 0.1 pass. A fifth influence fails even if the sum is
            // still 1, and a vertex with no weight fails the sum with 0.
            ASSERT_LE(influences[v], 4) << "mesh " << m << " vertex " << v;
            ASSERT_NEAR(total[v], 1.0, 1e-4) << "mesh " << m << " vertex " << v;
        }
    }
    EXPECT_LE(boneNames.size(), 100u) << "more bones than the program's matrix block";

    ASSERT_GT(scene->mNumAnimations, 0u);
    const aiAnimation* clip = scene->mAnimations[0];
    EXPECT_GT(clip->mDuration, 0.0);
    int movingBones = 0;
    for (unsigned c = 0; c < clip->mNumChannels; ++c) {
        const aiNodeAnim* channel = clip->mChannels[c];
        SCOPED_TRACE(channel->mNodeName.C_Str());
        // The pose sampling reads at least one key of every kind.
        EXPECT_GT(channel->mNumPositionKeys, 0u);
        EXPECT_GT(channel->mNumRotationKeys, 0u);
        EXPECT_GT(channel->mNumScalingKeys, 0u);
        // Both conditions are needed: a node that swings widely but carries no weighted vertices
        // would leave the visible mesh still.
        if (rotationSwing(channel) > 5.0 && bonesThatMoveVertices.count(channel->mNodeName.C_Str()))
            ++movingBones;
    }
    // The tail swings: several skinning bones turn by more than a few degrees over the clip.
    EXPECT_GE(movingBones, 2);
}
