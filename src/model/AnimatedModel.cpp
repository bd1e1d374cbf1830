#include "model/AnimatedModel.h"

#include "app/TextFile.h"
#include "gpu/PackedRows.h"
#include "gpu/Shader.h"
#include "model/CheckedIOSystem.h"
#include "model/CoarseMesh.h"

#include <GL/glew.h>
#include <assimp/postprocess.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace {

// Triangulate, smooth normals, flipped UVs and tangents (0x800049); the validation step makes
// Assimp refuse malformed files instead of handing over a half-read scene.
constexpr unsigned int importFlags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_FlipUVs |
                                     aiProcess_CalcTangentSpace | aiProcess_ValidateDataStructure;

// Merge cell of the outline, as a fraction of the model's longest side: fins a few cells
// long keep their shape in a shadow.
constexpr float outlineCell = 0.04f;

GLenum formatFor(int channels)
{
    if (channels == 3)
        return GL_RGB;
    if (channels == 4)
        return GL_RGBA;
    return GL_RED;
}

// Gray + alpha images go up as GL_RED: keep the gray byte of every texel, so the rows that GL
// reads are the image's own rows rather than the interleaved pairs.
std::vector<unsigned char> grayChannel(const unsigned char* pixels, int width, int height)
{
    std::vector<unsigned char> gray(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < gray.size(); ++i)
        gray[i] = pixels[2 * i];
    return gray;
}

void uploadImage(const char* fileName, const char* path)
{
    int width = 0, height = 0, channels = 0;
    // The decoder opens whatever stands at the path; a FIFO there would block start-up.
    std::string problem;
    unsigned char* pixels = TextFile::check(fileName, problem) ? stbi_load(fileName, &width, &height, &channels, 0)
                                                                : nullptr;
    if (!pixels) {
        std::cout << "Texture failed to load at path: " << path << std::endl;
        // One white texel keeps the texture complete, so a program sampling it reads a neutral
        // colour instead of black from an incomplete texture.
        const unsigned char white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        return;
    }
    const GLenum format = formatFor(channels);
    if (channels == 2) {
        const std::vector<unsigned char> gray = grayChannel(pixels, width, height);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, gray.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    }
    stbi_image_free(pixels);
}

} // namespace

unsigned int TextureFromFile(const char* path, const std::string& directory)
{
    const std::string fileName = directory + "/" + path;
    unsigned int id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);

    {
        const PackedRows packed;
        uploadImage(fileName.c_str(), path);
    }

    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return id;
}

AnimatedModel::AnimatedModel(const std::string& path, glm::vec3 forward, Import what)
    : forward(forward), importWhat(what)
{
    loadModel(path);
}

void AnimatedModel::loadModel(const std::string& path)
{
    std::string problem;
    if (!TextFile::check(path, problem)) {
        std::cout << "ERROR::ASSIMP:: " << path << ": " << problem << std::endl;
        return;
    }
    // The files the model names (buffers, material libraries) are checked alike.
    importer.SetIOHandler(new CheckedIOSystem);
    scene = importer.ReadFile(path, importFlags);
    if (!scene) {
        std::cout << "ERROR::ASSIMP:: " << importer.GetErrorString() << std::endl;
        return;
    }
    globalInverseTransform = scene->mRootNode->mTransformation;
    globalInverseTransform.Inverse();
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
        std::cout << "ERROR::ASSIMP:: " << importer.GetErrorString() << std::endl;
        return;
    }
    const std::size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? path : path.substr(0, slash);
    processNode(scene->mRootNode, scene);

    if (bones.size() > std::size_t(maxBones))
        std::cout << path << ": " << bones.size() << " bones, more than the " << maxBones
                  << " the programs hold; only the first " << maxBones << " are posed" << std::endl;
}

void AnimatedModel::processNode(aiNode* node, const aiScene* scene)
{
    // Node transformations are deliberately not applied: meshes keep their file coordinates,
    // and skinned meshes get their placement from the bone matrices instead.
    for (unsigned int i = 0; i < node->mNumMeshes; ++i) {
        aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
        meshBaseVertex.push_back(int(vertexBones.size()));
        vertexBones.resize(vertexBones.size() + mesh->mNumVertices);
        if (mesh->mBones && mesh->mNumBones > 0)
            parse_mesh_bones(int(meshBaseVertex.size()) - 1, mesh);
        if (importWhat == Import::Everything)
            meshes.push_back(processMesh(mesh, scene));
    }
    for (unsigned int i = 0; i < node->mNumChildren; ++i)
        processNode(node->mChildren[i], scene);
}

Mesh AnimatedModel::processMesh(aiMesh* mesh, const aiScene* scene)
{
    const bool hasBones = mesh->mBones && mesh->mNumBones > 0;
    const std::size_t base = std::size_t(meshBaseVertex.back());
    std::vector<Vertex> vertices(mesh->mNumVertices, Vertex{}); // fields without data stay zero
    for (unsigned int k = 0; k < mesh->mNumVertices; ++k) {
        Vertex& v = vertices[k];
        v.position = {mesh->mVertices[k].x, mesh->mVertices[k].y, mesh->mVertices[k].z};
        if (mesh->mNormals)
            v.normal = {mesh->mNormals[k].x, mesh->mNormals[k].y, mesh->mNormals[k].z};
        if (mesh->mTextureCoords[0]) {
            v.texCoords = {mesh->mTextureCoords[0][k].x, mesh->mTextureCoords[0][k].y};
            if (mesh->mTangents && mesh->mBitangents) {
                v.tangent = {mesh->mTangents[k].x, mesh->mTangents[k].y, mesh->mTangents[k].z};
                v.bitangent = {mesh->mBitangents[k].x, mesh->mBitangents[k].y, mesh->mBitangents[k].z};
            }
        }
        if (hasBones) {
            const VertexBoneSlots& slots = vertexBones[base + k];
            for (int s = 0; s < 4; ++s) {
                v.boneIds[s] = slots.ids[s];
                v.boneWeights[s] = slots.weights[s];
            }
        }
    }

    std::vector<unsigned int> indices;
    for (unsigned int f = 0; f < mesh->mNumFaces; ++f)
        indices.insert(indices.end(), mesh->mFaces[f].mIndices, mesh->mFaces[f].mIndices + mesh->mFaces[f].mNumIndices);

    // Diffuse maps first so they take the lowest units; normal maps come from the height slot
    // and height maps from the ambient slot, as the model files store them.
    aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
    std::vector<Texture> textures;
    const std::pair<aiTextureType, const char*> families[] = {{aiTextureType_DIFFUSE, "texture_diffuse"},
                                                              {aiTextureType_SPECULAR, "texture_specular"},
                                                              {aiTextureType_HEIGHT, "texture_normal"},
                                                              {aiTextureType_AMBIENT, "texture_height"}};
    for (const auto& [type, name] : families) {
        std::vector<Texture> maps = loadMaterialTextures(material, type, name);
        textures.insert(textures.end(), maps.begin(), maps.end());
    }
    return Mesh(std::move(vertices), std::move(indices), std::move(textures));
}

std::vector<Texture> AnimatedModel::loadMaterialTextures(aiMaterial* material, aiTextureType type, std::string typeName)
{
    std::vector<Texture> result;
    for (unsigned int i = 0; i < aiGetMaterialTextureCount(material, type); ++i) {
        aiString path;
        aiGetMaterialTexture(material, type, i, &path);
        bool cached = false;
        for (const Texture& loaded : texturesLoaded) {
            // The first load decides the family: a reused file keeps the type it came in with.
            if (loaded.path == path.C_Str()) {
                result.push_back(loaded);
                cached = true;
                break;
            }
        }
        if (!cached) {
            Texture texture{TextureFromFile(path.C_Str(), directory), typeName, path.C_Str()};
            result.push_back(texture);
            texturesLoaded.push_back(texture);
        }
    }
    return result;
}

void AnimatedModel::draw(Shader& shader)
{
    for (Mesh& mesh : meshes)
        mesh.draw(shader);
}

void AnimatedModel::drawOutline(Shader& shader)
{
    for (Mesh& mesh : outline())
        mesh.draw(shader);
}

std::vector<Mesh>& AnimatedModel::outline()
{
    if (!outlineMade) {
        glm::vec3 low(INFINITY), high(-INFINITY);
        for (const Mesh& mesh : meshes) {
            for (const Vertex& vertex : mesh.vertices) {
                low = glm::min(low, vertex.position);
                high = glm::max(high, vertex.position);
            }
        }
        const glm::vec3 size = high - low;
        const float side = std::max({size.x, size.y, size.z, 0.0f});
        for (const Mesh& mesh : meshes) {
            if (side > 0.0f) {
                CoarseMesh coarse = CoarseMesh::cluster(mesh.vertices, mesh.indices, side * outlineCell);
                outlineMeshes.emplace_back(std::move(coarse.vertices), std::move(coarse.indices), mesh.textures);
            } else {
                outlineMeshes.push_back(mesh);
            }
        }
        outlineMade = true;
    }
    return outlineMeshes;
}

bool AnimatedModel::hasClip() const
{
    return scene && scene->mNumAnimations > 0 && scene->mAnimations[0];
}

int AnimatedModel::get_bone_id(const aiBone* bone)
{
    const std::string name = bone->mName.C_Str();
    const auto found = boneIndexByName.find(name);
    if (found != boneIndexByName.end())
        return found->second;
    const int index = int(boneIndexByName.size());
    boneIndexByName.emplace(name, index);
    return index;
}

void AnimatedModel::parse_single_bone(int meshIndex, const aiBone* bone)
{
    const int b = get_bone_id(bone);
    if (b == int(bones.size())) {
        // A bone shared by several meshes keeps the offset of the mesh it was first met in.
        aiMatrix4x4 zero;
        zero.a1 = zero.b2 = zero.c3 = zero.d4 = 0.0f;
        bones.push_back({bone->mOffsetMatrix, zero});
    }
    const std::size_t base = std::size_t(meshBaseVertex[std::size_t(meshIndex)]);
    for (unsigned int w = 0; w < bone->mNumWeights; ++w) {
        VertexBoneSlots& slots = vertexBones[base + bone->mWeights[w].mVertexId];
        // A slot is free while its weight is 0, so a zero weight from the file takes no slot;
        // a fifth influence finds none and is dropped.
        for (int s = 0; s < 4; ++s) {
            if (slots.weights[s] == 0.0f) {
                slots.ids[s] = b;
                slots.weights[s] = bone->mWeights[w].mWeight;
                break;
            }
        }
    }
}

void AnimatedModel::parse_mesh_bones(int meshIndex, const aiMesh* mesh)
{
    for (unsigned int i = 0; i < mesh->mNumBones; ++i)
        parse_single_bone(meshIndex, mesh->mBones[i]);
}

void AnimatedModel::getBoneTransforms(float timeInSeconds, std::vector<aiMatrix4x4>& transforms)
{
    transforms.resize(bones.size());
    if (!hasClip()) {
        // Nothing to play: the rest pose, which identity skinning matrices leave in place.
        std::fill(transforms.begin(), transforms.end(), aiMatrix4x4());
        return;
    }
    const aiAnimation* clip = scene->mAnimations[0];
    const float ticksPerSecond = clip->mTicksPerSecond != 0.0 ? float(clip->mTicksPerSecond) : 25.0f;
    const float timeInTicks = timeInSeconds * ticksPerSecond;
    const float duration = float(clip->mDuration);
    // A clip without length (0, or NaN from a broken file) holds its first pose instead of taking
    // a remainder by zero; any other length loops, whatever its sign.
    const bool hasLength = duration != 0.0f && !std::isnan(duration);
    const float animationTime = hasLength ? std::fmod(timeInTicks, duration) : 0.0f;
    ReadNodeHierarchy(animationTime, scene->mRootNode, aiMatrix4x4());
    for (std::size_t i = 0; i < bones.size(); ++i)
        transforms[i] = bones[i].finalTransform;
}

void AnimatedModel::ReadNodeHierarchy(float animationTime, aiNode* node, aiMatrix4x4 parentTransform)
{
    aiMatrix4x4 nodeTransform = node->mTransformation;
    const aiNodeAnim* channel = hasClip() ? FindNodeAnim(scene->mAnimations[0], node->mName.C_Str()) : nullptr;
    if (channel) {
        // A kind without keys keeps the node's own component of its rest transformation.
        aiVector3D scaling, translation;
        aiQuaternion rotation;
        node->mTransformation.Decompose(scaling, rotation, translation);
        if (channel->mNumScalingKeys > 0)
            CalcInterpolatedScaling(scaling, animationTime, channel);
        if (channel->mNumRotationKeys > 0)
            CalcInterpolatedRotation(rotation, animationTime, channel);
        if (channel->mNumPositionKeys > 0)
            CalcInterpolatedPosition(translation, animationTime, channel);
        aiMatrix4x4 t, s;
        aiMatrix4x4::Translation(translation, t);
        aiMatrix4x4::Scaling(scaling, s);
        nodeTransform = t * aiMatrix4x4(rotation.GetMatrix()) * s;
    }
    const aiMatrix4x4 global = parentTransform * nodeTransform;
    const auto bone = boneIndexByName.find(node->mName.C_Str());
    if (bone != boneIndexByName.end()) {
        BoneEntry& entry = bones[std::size_t(bone->second)];
        entry.finalTransform = globalInverseTransform * global * entry.offset;
    }
    for (unsigned int i = 0; i < node->mNumChildren; ++i)
        ReadNodeHierarchy(animationTime, node->mChildren[i], global);
}

const aiNodeAnim* AnimatedModel::FindNodeAnim(const aiAnimation* animation, std::string nodeName)
{
    if (!animation)
        return nullptr;
    for (unsigned int i = 0; i < animation->mNumChannels; ++i) {
        if (nodeName == animation->mChannels[i]->mNodeName.C_Str())
            return animation->mChannels[i];
    }
    return nullptr;
}

namespace {

// The key that starts the segment holding animationTime. Past the last key the search falls
// back to the first segment, which the caller then extrapolates.
template <typename Key>
unsigned int findKey(float animationTime, const Key* keys, unsigned int count)
{
    if (count <= 1)
        return 0;
    for (unsigned int i = 0; i + 1 < count; ++i) {
        if (animationTime < float(keys[i + 1].mTime))
            return i;
    }
    return 0;
}

// Not clamped: times outside the segment extrapolate along it. Two keys at the same time hold
// the first of them rather than dividing by zero.
float segmentFactor(float animationTime, double startTime, double endTime)
{
    const float deltaTime = float(endTime) - float(startTime);
    if (deltaTime == 0.0f)
        return 0.0f;
    return (animationTime - float(startTime)) / deltaTime;
}

void interpolateVector(aiVector3D& out, float animationTime, const aiVectorKey* keys, unsigned int count)
{
    if (count == 1) {
        out = keys[0].mValue;
        return;
    }
    const unsigned int i = findKey(animationTime, keys, count);
    const float factor = segmentFactor(animationTime, keys[i].mTime, keys[i + 1].mTime);
    out = keys[i].mValue + factor * (keys[i + 1].mValue - keys[i].mValue);
}

} // namespace

unsigned int AnimatedModel::FindPosition(float animationTime, const aiNodeAnim* channel)
{
    return findKey(animationTime, channel->mPositionKeys, channel->mNumPositionKeys);
}

unsigned int AnimatedModel::FindRotation(float animationTime, const aiNodeAnim* channel)
{
    return findKey(animationTime, channel->mRotationKeys, channel->mNumRotationKeys);
}

unsigned int AnimatedModel::FindScaling(float animationTime, const aiNodeAnim* channel)
{
    return findKey(animationTime, channel->mScalingKeys, channel->mNumScalingKeys);
}

void AnimatedModel::CalcInterpolatedPosition(aiVector3D& out, float animationTime, const aiNodeAnim* channel)
{
    interpolateVector(out, animationTime, channel->mPositionKeys, channel->mNumPositionKeys);
}

void AnimatedModel::CalcInterpolatedScaling(aiVector3D& out, float animationTime, const aiNodeAnim* channel)
{
    interpolateVector(out, animationTime, channel->mScalingKeys, channel->mNumScalingKeys);
}

void AnimatedModel::CalcInterpolatedRotation(aiQuaternion& out, float animationTime, const aiNodeAnim* channel)
{
    const aiQuatKey* keys = channel->mRotationKeys;
    if (channel->mNumRotationKeys == 1) {
        out = keys[0].mValue;
        return;
    }
    const unsigned int i = FindRotation(animationTime, channel);
    const float factor = segmentFactor(animationTime, keys[i].mTime, keys[i + 1].mTime);
    // Interpolate takes the shorter arc, so keys q and -q do not spin the bone round.
    aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, factor);
    out.Normalize();
}
