#include "gpu/MyTextureLoader.h"

#include "app/FileWatcher.h"
#include "app/TextFile.h"
#include "camera/TokenReader.h"
#include "gpu/PackedRows.h"

#include <GL/glew.h>

#include <stb_image.h>

#include <climits>
#include <iostream>
#include <sstream>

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

void fileCubemap(const std::string& name, glm::vec3 plainColour)
{
    // insert, not assignment: a name already filed keeps its texture.
    MyTextureLoader::textures.insert({name, MyTextureLoader::loadCubemap(facePaths(name), plainColour)});
    if (MyTextureLoader::fallbackName.empty())
        MyTextureLoader::fallbackName = name;
}

} // namespace

void MyTextureLoader::init()
{
    fileCubemap("day", dayColour);
    fileCubemap("night", nightColour);
    FileWatcher::add(schedulePath, [] { reloadTexture = true; });
    reload();
}

std::string MyTextureLoader::uploadFaces(const std::vector<std::string>& faces)
{
    // Every face is looked at before any is decoded: GL samples a cube map whose faces differ in
    // size as black, and what stands at a face's path may not be an image at all.
    int size = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        std::string problem;
        if (!TextFile::check(faces[i], problem))
            return "Cubemap tex failed to load at path: " + faces[i] + " (" + problem + ")";
        int width = 0;
        int height = 0;
        int channels = 0;
        if (!stbi_info(faces[i].c_str(), &width, &height, &channels))
            return "Cubemap tex failed to load at path: " + faces[i];
        const std::string measured = std::to_string(width) + " x " + std::to_string(height) + " pixels";
        // GL refuses a cube face that is not square; say so instead of raising a GL error.
        if (width != height)
            return faces[i] + ": the face is " + measured + ", not square";
        if (width > maxFaceSize)
            return faces[i] + ": the face is " + measured + ", above the limit of " + std::to_string(maxFaceSize);
        if (i > 0 && width != size)
            return faces[i] + " is " + measured + " but " + faces[0] + " is " + std::to_string(size) + " x " +
                   std::to_string(size) + ": the faces of a sky must all be one size";
        size = width;
    }
    const PackedRows packed;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        int width = 0;
        int height = 0;
        int channels = 0;
        // Decoded as RGB whatever the file stores: the upload reads three bytes a texel, so a
        // grey or RGBA face must not be handed over with its own channel count.
        unsigned char* pixels = stbi_load(faces[i].c_str(), &width, &height, &channels, 3);
        // A face whose header reads well can still be cut short, or change under our feet.
        if (!pixels || width != size || height != size) {
            stbi_image_free(pixels);
            return "Cubemap tex failed to load at path: " + faces[i];
        }
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), 0, GL_RGB, width, height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, pixels);
        stbi_image_free(pixels);
    }
    return "";
}

unsigned int MyTextureLoader::loadCubemap(std::vector<std::string> faces, glm::vec3 plainColour)
{
    unsigned int texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    const std::string problem = uploadFaces(faces);
    if (!problem.empty()) {
        // One texel of sky colour on every face keeps the cube map complete: a sky sampled from an
        // incomplete one is black, and the whole scene would be lit as night.
        std::cout << problem << "; the sky shows a plain colour" << std::endl;
        const unsigned char texel[3] = {static_cast<unsigned char>(plainColour.r * 255.0f + 0.5f),
                                        static_cast<unsigned char>(plainColour.g * 255.0f + 0.5f),
                                        static_cast<unsigned char>(plainColour.b * 255.0f + 0.5f)};
        const PackedRows packed;
        for (int face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_RGB, 1, 1, 0, GL_RGB,
                         GL_UNSIGNED_BYTE, texel);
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
    // A count of 0 or less is an empty schedule.
    if (std::string problem = TokenReader::outOfRange("the entry count", count, INT_MIN, maxEntries); !problem.empty())
        return fail(problem);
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
        const std::string problem =
            TokenReader::outOfRange("entry " + std::to_string(entry) + ": the duration", duration, 0, maxDuration);
        if (!problem.empty())
            return fail(problem);
        durations.push_back(duration);
        names.push_back(name);
    }
    return true;
}

void MyTextureLoader::reload()
{
    std::string text;
    std::string problem;
    if (!TextFile::read(schedulePath, text, problem)) {
        std::cout << schedulePath << ": " << problem << "; keeping the previous schedule" << std::endl;
        return;
    }
    std::istringstream in(text);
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
