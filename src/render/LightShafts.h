#pragma once

#include <glm/glm.hpp>

class Shader;

// The light shafts seen under the water, gathered by the lighting pass before it draws, at a
// quarter of the window's size: they change slowly across the screen. Each texel holds the
// light gathered along its ray up to four distances (shafts.frag), so the lighting pass takes
// the value at its own pixel's distance and edges in depth stay sharp.
//
// The software rasteriser gives each 64 x 64 tile of a target to one thread, and a quarter of
// a small window is only a few tiles (160 x 90 is six, two of them small): so a small image is
// cut into pieces, each drawn into a tile of its own with a border of one texel that repeats
// its neighbours, and the lighting reads through the same layout (common/shafts.glsl), with
// the same filtered values.
class LightShafts {
public:
    // The rasteriser's tile, in texels.
    static constexpr int tile = 64;
    // Fewer tiles than this, and the image is cut into at least 5 x 3 pieces.
    static constexpr int fewestTiles = 15;
    // Off, the image is never cut (taken at the next resize): the picture both must make.
    static inline bool cutSmallImages = true;

    // Builds the program "assets/shaders/main.vert" / "assets/shaders/shafts.frag"; throws when
    // it does not build. Its owner follows `shader->sources` and rebuilds it with its own.
    LightShafts();
    ~LightShafts();
    LightShafts(const LightShafts&) = delete;
    LightShafts& operator=(const LightShafts&) = delete;

    // Re-creates the target and its pieces for the window size.
    void resize();
    // Gathers the shafts from `caustics` for the current camera; returns with framebuffer 0
    // bound, the window's viewport and blending as it found it.
    void render(unsigned int caustics);
    // The image's size for a window size: a quarter, rounded up, so every pixel has a texel.
    static int reducedSize(int size);
    // The texels of a piece along an axis of `size` texels: the whole image when it is not cut.
    static int pieceSize(int size, bool cut, int fewestPieces);

    Shader* shader = nullptr;
    unsigned int texture = 0;
    unsigned int fbo = 0;
    // "shaftsLayout" for the programs that write and read the target: a piece's size and the
    // image's, in texels (common/shafts.glsl).
    glm::vec4 layout{1.0f};
    glm::ivec2 targetSize{1};

private:
    unsigned int vao = 0;
    unsigned int vbo = 0;
    int vertexCount = 0;
};
