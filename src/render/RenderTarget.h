#pragma once

class Shader;

// How one colour texture of an off-screen target is stored and sampled.
struct TextureFormat {
    int internalFormat;
    unsigned int format;
    unsigned int type;
    bool clampToEdge; // GL_CLAMP_TO_EDGE on S and T; otherwise the wrap modes stay at their defaults
};

// The one way every off-screen target of the frame makes its attachments, so that G-buffers,
// the SSAO targets and the sky target cannot drift apart in how they allocate or sample.
// All operations work on the framebuffer currently bound to GL_FRAMEBUFFER.
class RenderTarget {
public:
    static const TextureFormat rgba16fClamped; // positions: nothing may wrap around the screen edge
    static const TextureFormat rgba16f;
    static const TextureFormat rgba8;
    static const TextureFormat red;

    // The window's framebuffer size in whole pixels.
    static int windowWidth();
    static int windowHeight();

    // Creates a width x height 2D texture without data, GL_NEAREST filtered, and attaches level 0
    // at `attachment`. Returns the texture name; GL_TEXTURE_2D is left bound to it.
    static unsigned int attachTexture(unsigned int attachment, TextureFormat format, int width, int height);
    // Creates a GL_DEPTH_COMPONENT renderbuffer and attaches it as the depth attachment.
    static unsigned int attachDepth(int width, int height);
    // Sets the draw buffers to the first `count` colour attachments.
    static void drawColorAttachments(int count);
    // Prints `message` (one line, flushed) when the bound framebuffer is not complete.
    static bool checkComplete(const char* message);
    // The window-sized layout both geometry buffers share: position (clamped at the edges),
    // normal, albedo and a depth renderbuffer. Deletes the previous objects (names of 0 are
    // ignored), makes new ones at the window size and leaves framebuffer 0 bound.
    static void rebuildGeometryTarget(unsigned int& fbo, unsigned int& position, unsigned int& normal,
                                      unsigned int& albedo, unsigned int& depth);
    static void deleteGeometryTarget(unsigned int fbo, unsigned int position, unsigned int normal, unsigned int albedo,
                                     unsigned int depth);
    // Deletes a pass's program object and its GL program (null is ignored).
    static void deleteShader(Shader* shader);
};
