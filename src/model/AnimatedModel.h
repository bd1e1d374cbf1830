#pragma once

#include "model/Mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <glm/glm.hpp>

#include <map>
#include <string>
#include <vector>

class Shader;

// The bone influences of one vertex: a slot is empty exactly when its weight is 0.
struct VertexBoneSlots {
    int ids[4] = {0, 0, 0, 0};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct BoneEntry {
    aiMatrix4x4 offset;         // mesh space to bone space, from the file
    aiMatrix4x4 finalTransform; // skinning matrix of the last sampled pose
};

// Loads one image file (directory + "/" + path) into a new mipmapped 2D texture.
unsigned int TextureFromFile(const char* path, const std::string& directory);

// Every model of the scene, still or skinned: the meshes of one imported file, and the imported
// scene itself, kept because the skeleton and the first animation clip are sampled every frame.
class AnimatedModel {
public:
    // SkeletonOnly imports the scene and fills the bone tables but builds no meshes, so the pose
    // math can run without a GL context.
    enum class Import { Everything, SkeletonOnly };

    // The bone block of the programs ("gBones") holds this many matrices.
    static constexpr int maxBones = 100;

    std::vector<Texture> texturesLoaded;
    std::vector<Mesh> meshes;
    std::string directory;
    glm::vec3 forward;
    std::vector<VertexBoneSlots> vertexBones;
    std::vector<int> meshBaseVertex;
    std::map<std::string, int> boneIndexByName;
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    std::vector<BoneEntry> bones;
    aiMatrix4x4 globalInverseTransform;

    // Import failures print one "ERROR::ASSIMP:: " line and leave an empty model.
    AnimatedModel(const std::string& path, glm::vec3 forward, Import what = Import::Everything);
    AnimatedModel(const AnimatedModel&) = delete;
    AnimatedModel& operator=(const AnimatedModel&) = delete;

    void loadModel(const std::string& path);
    void processNode(aiNode* node, const aiScene* scene);
    Mesh processMesh(aiMesh* mesh, const aiScene* scene);
    std::vector<Texture> loadMaterialTextures(aiMaterial* material, aiTextureType type, std::string typeName);
    void draw(Shader& shader);
    // Draws a coarse copy of the meshes, made at the first call: enough for a shadow or a light's
    // view, at a fraction of the triangles. Skinned like the model (each merged vertex keeps
    // the bones of its first member).
    void drawOutline(Shader& shader);
    // The meshes drawOutline draws, made at the first call (needs a current GL context).
    std::vector<Mesh>& outline();

    // True when the first clip can be sampled: there is a scene with at least one animation.
    bool hasClip() const;

    int get_bone_id(const aiBone* bone);
    void parse_single_bone(int meshIndex, const aiBone* bone);
    void parse_mesh_bones(int meshIndex, const aiMesh* mesh);

    // One skinning matrix per bone (row-major), in bone-index order, for the first clip at that time.
    void getBoneTransforms(float timeInSeconds, std::vector<aiMatrix4x4>& transforms);
    void ReadNodeHierarchy(float animationTime, aiNode* node, aiMatrix4x4 parentTransform);

    static const aiNodeAnim* FindNodeAnim(const aiAnimation* animation, std::string nodeName);
    static unsigned int FindPosition(float animationTime, const aiNodeAnim* channel);
    static unsigned int FindRotation(float animationTime, const aiNodeAnim* channel);
    static unsigned int FindScaling(float animationTime, const aiNodeAnim* channel);
    static void CalcInterpolatedPosition(aiVector3D& out, float animationTime, const aiNodeAnim* channel);
    static void CalcInterpolatedRotation(aiQuaternion& out, float animationTime, const aiNodeAnim* channel);
    static void CalcInterpolatedScaling(aiVector3D& out, float animationTime, const aiNodeAnim* channel);

private:
    Import importWhat;
    std::vector<Mesh> outlineMeshes;
    bool outlineMade = false;
};
