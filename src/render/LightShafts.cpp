#include "render/LightShafts.h"

#include "app/Window.h"
#include "gpu/Shader.h"
#include "gpu/VertexUpload.h"
#include "render/RenderTarget.h"
#include "world/World.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

namespace {

// Four gathered amounts a texel; the lighting pass reads them filtered, clamped at the edges
// so that no ray of one side of the screen leaks onto the other.
const TextureFormat gatheredLight{GL_RGBA16F, GL_RGBA, GL_FLOAT, true};

// shafts.frag reads the caustics at the unit the lighting pass has them on.
constexpr int causticsUnit = 8;

} // namespace

LightShafts::LightShafts()
{
    shader = new Shader("assets/shaders/main.vert", "assets/shaders/shafts.frag");
    resize();
}

LightShafts::~LightShafts()
{
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &fbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    RenderTarget::deleteShader(shader);
}

int LightShafts::reducedSize(int size)
{
    return (size + 3) / 4;
}

int LightShafts::pieceSize(int size, bool cut, int fewestPieces)
{
    if (!cut)
        return size;
    // A piece and its two border texels fit in a tile.
    const int pieces = std::max(fewestPieces, (size + tile - 3) / (tile - 2));
    return (size + pieces - 1) / pieces;
}

void LightShafts::resize()
{
    const glm::ivec2 image(reducedSize(RenderTarget::windowWidth()), reducedSize(RenderTarget::windowHeight()));
    const glm::ivec2 tiles = (image + tile - 1) / tile;
    const bool cut = cutSmallImages && tiles.x * tiles.y < fewestTiles;
    const glm::ivec2 piece(pieceSize(image.x, cut, 5), pieceSize(image.y, cut, 3));
    const glm::ivec2 pieces = (image + piece - 1) / piece;
    const int border = cut ? 1 : 0;
    layout = glm::vec4(glm::vec2(piece), glm::vec2(image));
    targetSize = cut ? pieces * tile : image;

    // Each piece a quad over its tile's part of the target, with its texture coordinates in the
    // image: past the image's edges shafts.frag repeats the edge texel, as a clamped read would.
    std::vector<float> vertices;
    const glm::vec2 target(targetSize);
    for (int j = 0; j < pieces.y; ++j)
        for (int i = 0; i < pieces.x; ++i) {
            const glm::ivec2 first = glm::ivec2(i, j) * piece;
            const glm::ivec2 size = glm::min(piece, image - first) + 2 * border;
            const glm::vec2 at = glm::vec2(glm::ivec2(i, j) * (cut ? tile : 0));
            const glm::vec2 from = glm::vec2(first - border);
            const glm::vec2 corners[6] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
            for (const glm::vec2& c : corners) {
                const glm::vec2 position = (at + c * glm::vec2(size)) / target * 2.0f - 1.0f;
                const glm::vec2 uv = (from + c * glm::vec2(size)) / glm::vec2(image);
                vertices.insert(vertices.end(), {position.x, position.y, 0.0f, uv.x, uv.y});
            }
        }
    vertexCount = static_cast<int>(vertices.size() / 5);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    VertexUpload::floats(vao, vbo, vertices.data(), static_cast<long>(vertices.size() * sizeof(float)), 5,
                         {{0, 3, 0}, {1, 2, 3}});

    // Deleting name 0 is ignored, so the first call needs no special case.
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    texture = RenderTarget::attachTexture(GL_COLOR_ATTACHMENT0, gatheredLight, targetSize.x, targetSize.y);
    // Filtered: the lighting pass reads between the rays, which is what hides their grain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    RenderTarget::checkComplete("Light shafts Framebuffer not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void LightShafts::render(unsigned int caustics)
{
    const int w = RenderTarget::windowWidth();
    const int h = RenderTarget::windowHeight();
    const GLboolean blending = glIsEnabled(GL_BLEND);
    // Every texel is written with its four amounts: blending would mix the last into the rest.
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, targetSize.x, targetSize.y);
    shader->use();
    Window::setMatrices(shader);
    shader->setMat4("lightSpaceMatrix", World::getLightSpaceMatrix());
    shader->setVec4("shaftsLayout", layout);
    shader->setInt("caustics", causticsUnit);
    glActiveTexture(GL_TEXTURE0 + causticsUnit);
    glBindTexture(GL_TEXTURE_2D, caustics);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    if (blending)
        glEnable(GL_BLEND);
}
