#pragma once

#include "gpu/ProgramSources.h"

#include <glm/glm.hpp>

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
    // What the last build read: the stage files and everything they include.
    ProgramSources sources;

    // The paths are kept, not copied: pass strings that outlive the shader (literals).
    // Throws std::exception when the first build fails.
    Shader(const char* vertexPath, const char* fragmentPath, const char* geometryPath = nullptr);

    bool reload();
    bool checkCompileErrors(unsigned int object, std::string type);
    void use();

    // Uniform locations are looked up on every call: programs are rebuilt while running.
    void setInt(const std::string& name, int value) const;
    void setFloat(const char* name, float value);
    void setVec2(const char* name, glm::vec2& value);
    void setVec3(const char* name, glm::vec3& value);
    void setMat4(const char* name, glm::mat4 value);
    void setDirLight(const char* name, DirLight* light);
    void setPointLight(const char* name, std::vector<PointLight*> lights);
    void setMaterial(const char* name, Material* material);
};
