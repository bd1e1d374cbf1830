#pragma once

#include "gpu/ProgramSources.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <string>
#include <vector>

class DirLight;
class PointLight;
class Material;

// A linked drawing program built from a vertex, a fragment and an optional geometry source.
// `reload` rebuilds it from the same files and keeps the previous program when the new one
// does not build, so an edit with a typing error costs only a console message.
class Shader {
public:
    unsigned int ID = 0;
    const char* vertexPath;
    const char* fragmentPath;
    const char* geometryPath;
    // Lines that each make one more program from the same files, added after the fragment
    // stage's #version line (a #define that picks a part of the program). variantIDs[i] is the
    // program of variants[i]. The programs are rebuilt together and kept together: when one of
    // them does not build, all stay as they were, so they never come from different edits.
    std::vector<std::string> variants;
    std::vector<unsigned int> variantIDs;
    // What the last build read: the stage files and everything they include.
    ProgramSources sources;

    // The paths are kept, not copied: pass strings that outlive the shader (literals).
    // Throws std::exception when the first build fails.
    Shader(const char* vertexPath, const char* fragmentPath, const char* geometryPath = nullptr,
           std::vector<std::string> variants = {});

    bool reload();
    bool checkCompileErrors(unsigned int object, std::string type);
    // Binds the program, or the program of variants[variant]; the setters write to the one
    // bound last.
    void use();
    void useVariant(std::size_t variant);

    // Uniform locations are looked up on every call: programs are rebuilt while running.
    void setInt(const std::string& name, int value) const;
    void setFloat(const char* name, float value);
    void setVec2(const char* name, glm::vec2& value);
    void setVec3(const char* name, glm::vec3& value);
    void setVec4(const char* name, const glm::vec4& value);
    void setMat4(const char* name, glm::mat4 value);
    void setDirLight(const char* name, DirLight* light);
    void setPointLight(const char* name, std::vector<PointLight*> lights);
    void setMaterial(const char* name, Material* material);

private:
    // The program use() or useVariant() bound; 0 is ID.
    unsigned int inUse = 0;
    int location(const char* name) const;
};
