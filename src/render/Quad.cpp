/*
 * Uploads the four corners once per object and draws them as two triangles. The destructor deletes
 * GL names, so the context must still be current then.
 */
#include "render/Quad.h"

#include "gpu/VertexUpload.h"

#include <GL/glew.h>

const float Quad::vertices[20] = {
    -1.0f, 1.0f,  0.0f, 0.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
    1.0f,  1.0f,  0.0f, 1.0f, 1.0f,
    1.0f,  -1.0f, 0.0f, 1.0f, 0.0f,
};

Quad::Quad()
{
    VertexUpload::floats(vao, vbo, vertices, sizeof(vertices), 5, {{0, 3, 0}, {1, 2, 3}});
}

Quad::~Quad()
{
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
}

void Quad::render(Shader*)
{
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}
