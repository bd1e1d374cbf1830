/*
 * Allocates one float state texture on the GPU and attaches it to a texture unit for sampling or
 * to an image unit for shader loads and stores.
 */
#include "water/WaterTexture.h"

#include <GL/glew.h>

WaterTexture::WaterTexture(unsigned int width, unsigned int height)
    : width(width), height(height), format(GL_RGBA32F), textureID(0)
{
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &textureID);
    glBindTexture(GL_TEXTURE_2D, textureID);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_FLOAT, nullptr);
    // The default minifying filter reads mipmaps; with only level 0 allocated, the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // Storage without data may hold anything; the simulation must start from a flat surface at rest.
    const GLfloat rest[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearTexImage(textureID, 0, GL_RGBA, GL_FLOAT, rest);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void WaterTexture::bind(unsigned int unit)
{
    // `unit` stays the active one afterwards, so later texture binds land there too.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, textureID);
}

void WaterTexture::bindImage(int unit, unsigned int access)
{
    // Image units are numbered separately from texture units, so this leaves the sampling bindings
    // alone.
    glBindImageTexture(static_cast<GLuint>(unit), textureID, 0, GL_FALSE, 0, access, format);
}
