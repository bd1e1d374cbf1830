#pragma once

#include <GL/glew.h>

#include <functional>

// The result of a counting query (GL_PRIMITIVES_GENERATED, GL_COMPUTE_SHADER_INVOCATIONS_ARB)
// over the GL calls inside `run`.
inline GLuint countedBy(GLenum target, const std::function<void()>& run)
{
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(target, query);
    run();
    glEndQuery(target);
    GLuint count = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}
