#include "gpu/MyTextureLoader.h"

#include "app/FileWatcher.h"
#include "gpu/PackedRows.h"

#include <GL/glew.h>

#include <stb_image.h>

#include <fstream>
#include <iostream>

std::unordered_map<std::string, unsigned int> MyTextureLoader::textures;
std::vector<std::string> MyTextureLoader::cubeMaps;
std::vector<float> MyTextureLoader::times;
std::atomic<bool> MyTextureLoader::reloadTexture{false};
std::string MyTextureLoader::fallbackName;
std::string MyTextureLoader::heldSky;

namespace {

std::vector<std::string> facePaths(const std::string& folder)
{
    std::vector<std::string> faces;
    for (const char* face : {"right", "left", "top", "bottom", "front", "back"})
        faces.push_back("assets/" + folder + "/" + face + ".jpeg");
    return faces;
}

void fileCubemap(const std::string& name)
{
    // insert, not assignment: a name already filed keeps its texture.
    MyTextureLoader::textures.insert({name, MyTextureLoader::loadCubemap(facePaths(name))});
    if (MyTextureLoader::fallbackName.empty())
        MyTextureLoader::fallbackName = name;
}

} // namespace

void MyTextureLoader::init()
{
    fileCubemap("day");
    fileCubemap("night");
    FileWatcher::add(schedulePath, [] { reloadTexture = true; });
    reload();
}

unsigned int MyTextureLoader::loadCubemap(std::vector<std::string> faces)
{
    unsigned int texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    const PackedRows packed;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        int width = 0;
        int height = 0;
        int channels = 0;
        // Decoded as RGB whatever the file stores: the upload reads three bytes a texel, so a
        // grey or RGBA face must not be handed over with its own channel count.
        unsigned char* pixels = stbi_load(faces[i].c_str(), &width, &height, &channels, 3);
        if (pixels && width != height) {
            // GL refuses a cube face that is not square; say so instead of raising a GL error.
            std::cout << faces[i] << ": the face is " << width << " x " << height
                      << " pixels, not square; that face has no image" << std::endl;
        } else if (pixels) {
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), 0, GL_RGB, width, height, 0, GL_RGB,
                         GL_UNSIGNED_BYTE, pixels);
        } else {
            std::cout << "Cubemap tex failed to load at path: " << faces[i] << std::endl;
        }
        stbi_image_free(pixels);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    return texture;
}

bool MyTextureLoader::parseSchedule(std::istream& in, const std::string& source, std::vector<float>& durations,
                                    std::vector<std::string>& names)
{
    auto fail = [&](const std::string& problem) {
        std::cout << source << ": " << problem << "; keeping the previous schedule" << std::endl;
        return false;
    };
    int count = 0;
    if (!(in >> count))
        return fail("the entry count is missing or not a number");
    durations.clear();
    names.clear();
    for (int entry = 1; entry <= count; ++entry) {
        float duration = 0;
        std::string name;
        // A file cut short (an editor mid-save) must not replace a good schedule with half of one.
        if (!(in >> duration))
            return fail(in.eof() ? "ends after " + std::to_string(entry - 1) + " of " + std::to_string(count) + " entries"
                                 : "entry " + std::to_string(entry) + " has a duration that is not a number");
        if (!(in >> name))
            return fail("entry " + std::to_string(entry) + " has no sky name");
        durations.push_back(duration);
        names.push_back(name);
    }
    return true;
}

void MyTextureLoader::reload()
{
    std::ifstream in(schedulePath);
    if (!in) {
        std::cout << schedulePath << ": cannot be read; keeping the previous schedule" << std::endl;
        return;
    }
    std::vector<float> durations;
    std::vector<std::string> names;
    if (!parseSchedule(in, schedulePath, durations, names))
        return;
    times = durations;
    cubeMaps = names;
    reportUnknownNames();
}

void MyTextureLoader::reportUnknownNames()
{
    if (cubeMaps.empty()) {
        std::cout << schedulePath << ": the schedule is empty; showing \"" << fallbackName << "\"" << std::endl;
        return;
    }
    for (std::size_t i = 0; i < cubeMaps.size(); ++i) {
        if (!textures.contains(cubeMaps[i]))
            std::cout << schedulePath << ": entry " << i + 1 << " names \"" << cubeMaps[i]
                      << "\", which is not a sky; showing \"" << fallbackName << "\"" << std::endl;
    }
}

std::size_t MyTextureLoader::selectEntry(const std::vector<float>& durations, float time)
{
    float end = durations[0];
    // "<=": a time exactly on a boundary still belongs to the entry that ends there.
    for (std::size_t k = 0; k + 1 < durations.size(); ++k) {
        if (time <= end)
            return k;
        end += durations[k + 1];
    }
    return durations.size() - 1;
}

unsigned int MyTextureLoader::getCubemap(float time)
{
    // Cleared before reading, so a save that lands during the read is not lost.
    if (reloadTexture.exchange(false))
        reload();
    auto fallback = textures.find(fallbackName);
    unsigned int shown = fallback == textures.end() ? 0 : fallback->second;
    if (auto held = textures.find(heldSky); held != textures.end())
        return held->second;
    if (times.empty())
        return shown;
    auto found = textures.find(cubeMaps[selectEntry(times, time)]);
    return found == textures.end() ? shown : found->second;
}

void MyTextureLoader::free()
{
    for (auto& [name, texture] : textures)
        glDeleteTextures(1, &texture);
    textures.clear();
    times.clear();
    cubeMaps.clear();
    fallbackName.clear();
}
