#pragma once

#include "gpu/ProgramSources.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

// A linked compute program built from one source file, or from several compiled on their own and
// linked into one stage (the first holds main, the others the functions it declares and calls),
// so that a compile error names the file it is in. Unlike Shader it may exist without a
// program: when the first build fails ID stays 0, use() binds nothing and the owner's
// dispatches do nothing until a later reload succeeds. Dispatch, image binding and barriers
// belong to the owner.
class ComputeShader {
public:
    unsigned int ID = 0;
    const char* computePath;
    std::vector<const char*> partPaths; // the files linked in with computePath's
    // Given to computePath's source as `#define <define>`: one set of files may make several
    // programs. Empty: none.
    std::string define;
    // What the last build read: the source file and everything it includes.
    ProgramSources sources;

    // The paths are kept, not copied: pass strings that outlive the program (literals).
    // `buildNow` false: ID stays 0 until the owner builds, for owners that build several
    // programs together.
    explicit ComputeShader(const char* computePath, std::vector<const char*> partPaths = {}, std::string define = {},
                           bool buildNow = true);

    bool reload();
    // A new program from the files as they are now, without replacing ID: 0 (after the message)
    // when they cannot be read, compiled or linked. For owners that swap in several programs
    // only when all of them build.
    unsigned int build();
    // Makes `program` (from build, not 0) this one's, deleting the previous program.
    void adopt(unsigned int program);
    bool checkCompileErrors(unsigned int object, std::string type);
    void use();

    // Uniform locations are looked up on every call: programs are rebuilt while running.
    void setFloat(const char* name, float value);
    void setVec2(const char* name, glm::vec2& value);
    void setInt(const char* name, int value);
};
