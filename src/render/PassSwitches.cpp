#include "render/PassSwitches.h"

#include <GL/glew.h>

#include <cstring>
#include <initializer_list>

bool PassSwitches::ssao = true;
bool PassSwitches::pointShadow = true;
bool PassSwitches::directionalShadow = true;
bool PassSwitches::caustics = true;

namespace {

unsigned int white = 0;     // r = 1: unoccluded; w = 1: the far plane, shadowing nothing
unsigned int black = 0;     // g = 0: no caustics landed, so the light is that of flat water
unsigned int whiteCube = 0; // every face at the far plane: nothing in the point light's shadow

unsigned int texel(unsigned char value)
{
    unsigned int texture = 0;
    const unsigned char rgba[4] = {value, value, value, value};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

unsigned int cubeTexel()
{
    unsigned int texture = 0;
    const unsigned char rgba[4] = {255, 255, 255, 255};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (GLenum face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

unsigned int standIn(unsigned int& texture, unsigned int (*make)())
{
    if (texture == 0)
        texture = make();
    return texture;
}

} // namespace

unsigned int PassSwitches::lightingInput(const char* sampler, unsigned int texture)
{
    if (!ssao && std::strcmp(sampler, "ssao") == 0)
        return standIn(white, [] { return texel(255); });
    // The environment target also places the caustics' receivers: only its use as the shadow
    // map is replaced, and the environment pass keeps running.
    if (!directionalShadow && std::strcmp(sampler, "shadowMap") == 0)
        return standIn(white, [] { return texel(255); });
    if (!pointShadow && std::strcmp(sampler, "cubeShadowMap") == 0)
        return standIn(whiteCube, cubeTexel);
    if (!caustics && std::strcmp(sampler, "caustics") == 0)
        return standIn(black, [] { return texel(0); });
    return texture;
}

void PassSwitches::free()
{
    for (unsigned int* texture : {&white, &black, &whiteCube}) {
        if (*texture)
            glDeleteTextures(1, texture);
        *texture = 0;
    }
}
