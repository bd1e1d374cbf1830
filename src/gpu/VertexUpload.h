#pragma once

#include <cstddef>
#include <initializer_list>

// The fixed vertex arrays of the passes (screen quads, the sky cube, the pool box) share one
// shape: interleaved floats in one static buffer, each attribute a run of floats in a vertex.
namespace VertexUpload {

struct Attribute {
    unsigned int location;
    int components;
    int offset; // in floats from the start of a vertex
};

// Generates `vao` and `vbo`, uploads `bytes` of `data` with GL_STATIC_DRAW and declares the
// attributes (not normalised) with a stride of `stride` floats. Leaves both bound.
void floats(unsigned int& vao, unsigned int& vbo, const float* data, std::size_t bytes, int stride,
            std::initializer_list<Attribute> attributes);

} // namespace VertexUpload
