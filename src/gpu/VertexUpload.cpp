/*
 * Creates a vertex array and its static buffer, then describes the interleaved float layout to GL.
 */
#include "gpu/VertexUpload.h"

#include <GL/glew.h>

namespace VertexUpload {

void floats(unsigned int& vao, unsigned int& vbo, const float* data, std::size_t bytes, int stride,
            std::initializer_list<Attribute> attributes)
{
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    // Must precede the attribute calls: glVertexAttribPointer records the buffer bound at that
    // moment into the bound vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    // GL counts in bytes: a stride of 5 floats becomes 20, an offset of 3 becomes 12.
    const GLsizei strideBytes = stride * static_cast<GLsizei>(sizeof(float));
    for (const Attribute& attribute : attributes) {
        glEnableVertexAttribArray(attribute.location);
        glVertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, strideBytes,
                              reinterpret_cast<void*>(static_cast<std::size_t>(attribute.offset) * sizeof(float)));
    }
}

} // namespace VertexUpload
