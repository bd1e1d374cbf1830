/*
 * Allocates, attaches and frees the textures and renderbuffers of off-screen framebuffers.
 * rebuildGeometryTarget shows the order: delete the old objects, bind a new framebuffer, attach
 * three colour textures and a depth buffer, then check completeness. The attach functions act on
 * the bound framebuffer and return names that the caller owns and must delete.
 */
#include "render/RenderTarget.h"

#include "app/Window.h"
#include "gpu/Shader.h"

#include <GL/glew.h>

#include <iostream>

const TextureFormat RenderTarget::rgba16fClamped{GL_RGBA16F, GL_RGBA, GL_FLOAT, true};
const TextureFormat RenderTarget::rgba16f{GL_RGBA16F, GL_RGBA, GL_FLOAT, false};
const TextureFormat RenderTarget::rgba8{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false};
const TextureFormat RenderTarget::red{GL_RED, GL_RED, GL_FLOAT, false};

int RenderTarget::windowWidth()
{
    return static_cast<int>(Window::getWidth());
}

int RenderTarget::windowHeight()
{
    return static_cast<int>(Window::getHeight());
}

unsigned int RenderTarget::attachTexture(unsigned int attachment, TextureFormat format, int width, int height)
{
    unsigned int texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, width, height, 0, format.format, format.type, nullptr);
    // The default minification filter reads mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (format.clampToEdge) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
    return texture;
}

unsigned int RenderTarget::attachDepth(int width, int height)
{
    unsigned int renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void RenderTarget::drawColorAttachments(int count)
{
    // The table has three entries, so count must not exceed 3.
    static const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    glDrawBuffers(count, attachments);
}

bool RenderTarget::checkComplete(const char* message)
{
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    std::cout << message << std::endl;
    return false;
}

void RenderTarget::deleteShader(Shader* shader)
{
    if (!shader)
        return;
    glDeleteProgram(shader->ID);
    // The variants are GL programs of their own, so deleting the main program does not free them.
    for (unsigned int variant : shader->variantIDs)
        glDeleteProgram(variant);
    delete shader;
}

void RenderTarget::deleteGeometryTarget(unsigned int fbo, unsigned int position, unsigned int normal,
                                        unsigned int albedo, unsigned int depth)
{
    const unsigned int textures[] = {position, normal, albedo};
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(3, textures);
    glDeleteRenderbuffers(1, &depth);
}

void RenderTarget::rebuildGeometryTarget(unsigned int& fbo, unsigned int& position, unsigned int& normal,
                                         unsigned int& albedo, unsigned int& depth)
{
    // The names are overwritten below, so the old objects must go first or they would leak. Copies
    // of the old names held elsewhere are stale after this call.
    deleteGeometryTarget(fbo, position, normal, albedo, depth);
    const int w = windowWidth();
    const int h = windowHeight();
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    position = attachTexture(GL_COLOR_ATTACHMENT0, rgba16fClamped, w, h);
    normal = attachTexture(GL_COLOR_ATTACHMENT1, rgba16f, w, h);
    albedo = attachTexture(GL_COLOR_ATTACHMENT2, rgba8, w, h);
    // Draw buffers are stored in the framebuffer object, so setting them once here is enough; by
    // default a new one writes only to attachment 0, leaving normal and albedo unwritten.
    drawColorAttachments(3);
    depth = attachDepth(w, h);
    checkComplete("Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
