#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <vector>

class AnimatedModel;
class Shader;

// Many still copies of one model, drawn with one instanced draw per mesh and pass. The copies'
// model matrices live in a buffer that the model programs read at locations 7 to 10
// ("instanceModel") while their int uniform "instanced" is 1. Each copy is drawn at one of
// four levels of detail: the model as it is, or one of three coarser versions of it made once
// here; one indirect draw covers them all. Never owns the model. Needs a current GL context.
class ModelInstances {
public:
    static constexpr int levelCount = 4;
    // The first of the four locations of the per-copy matrix, one column each.
    static constexpr unsigned int matrixLocation = 7;
    // A per-copy int for programs that draw into a layered target: the layer of the copy.
    static constexpr unsigned int layerLocation = 11;

    using Copies = std::array<std::vector<glm::mat4>, levelCount>;
    using Layers = std::array<std::vector<int>, levelCount>;

    explicit ModelInstances(AnimatedModel* model);
    ~ModelInstances();
    ModelInstances(const ModelInstances&) = delete;
    ModelInstances& operator=(const ModelInstances&) = delete;

    AnimatedModel* model() const { return source; }
    // The longest side of the model's bounding box in its own units.
    float extent() const { return side; }
    // Triangles of one copy at `level` (0: the model itself), over all meshes.
    std::size_t triangles(int level) const;

    // Replaces the copies drawn from now on: copies[l] at level l, with (when given)
    // layers[l][i] as the layer of copies[l][i]; without them the layers hold no meaning.
    void upload(const Copies& copies, const Layers* layers = nullptr);
    // Draws every copy with the program the caller has made current; sets "instanced" to 1 for
    // the draw and back to 0 afterwards.
    void draw(Shader& shader);

private:
    // One mesh of the model with its coarser versions: all levels share a vertex array, and
    // one indirect command per level picks its indices and its copies.
    struct MeshLevels {
        unsigned int array = 0, vertexBuffer = 0, indexBuffer = 0, commandBuffer = 0;
        std::array<unsigned int, levelCount> indexCount{}, firstIndex{}, baseVertex{};
    };

    AnimatedModel* source;
    float side = 0.0f;
    unsigned int copyBuffer = 0;
    // Always as large as copyBuffer, so that a program reading the layer reads within it.
    unsigned int layerBuffer = 0;
    std::size_t capacity = 0;
    std::array<std::size_t, levelCount> copyCount{}, copyStart{};
    std::vector<MeshLevels> meshes;
};
