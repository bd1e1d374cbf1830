#pragma once

#include "gpu/ProgramSources.h"

#include <glm/glm.hpp>

#include <string>

// A linked compute program built from one source file. Unlike Shader it may exist without a
// program: when the first build fails ID stays 0, use() binds nothing and the owner's
// dispatches do nothing until a later reload succeeds. Dispatch, image binding and barriers
// belong to the owner.
class ComputeShader {
public:
    unsigned int ID = 0;
    const char* computePath;
    // What the last build read: the source file and everything it includes.
    ProgramSources sources;

    // The path is kept, not copied: pass a string that outlives the program (a literal).
    explicit ComputeShader(const char* computePath);

    bool reload();
    bool checkCompileErrors(unsigned int object, std::string type);
    void use();

    // Uniform locations are looked up on every call: programs are rebuilt while running.
    void setFloat(const char* name, float value);
    void setVec2(const char* name, glm::vec2& value);
};
