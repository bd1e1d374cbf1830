#include "gpu/ComputeShader.h"

#include "gpu/ProgramBuild.h"

#include <GL/glew.h>

#include <string>
#include <utility>

ComputeShader::ComputeShader(const char* computePath, std::vector<const char*> partPaths, std::string define,
                             bool buildNow)
    : computePath(computePath), partPaths(std::move(partPaths)), define(std::move(define))
{
    // A failed first build leaves ID at 0; the owner keeps running and reloads after an edit.
    if (buildNow)
        reload();
}

bool ComputeShader::reload()
{
    const unsigned int program = build();
    if (!program)
        return false;
    adopt(program);
    return true;
}

unsigned int ComputeShader::build()
{
    std::vector<const char*> paths = {computePath};
    paths.insert(paths.end(), partPaths.begin(), partPaths.end());
    std::vector<std::string> code(paths.size());
    std::vector<std::pair<const char*, std::string*>> stages;
    for (std::size_t i = 0; i < paths.size(); ++i)
        stages.emplace_back(paths[i], &code[i]);
    // The files are read before any GL object exists, so a missing file creates nothing.
    if (!ProgramBuild::readStages(stages, sources))
        return 0;
    if (!define.empty())
        ProgramBuild::addAfterVersion(code.front(), "#define " + define);

    std::vector<unsigned int> compiled;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const unsigned int compute = ProgramBuild::compileStage(GL_COMPUTE_SHADER, code[i], "COMPUTE", paths[i]);
        if (!compute) {
            for (unsigned int object : compiled)
                glDeleteShader(object);
            return 0;
        }
        compiled.push_back(compute);
    }
    unsigned int program = 0;
    ProgramBuild::linkInto(program, compiled, computePath);
    return program;
}

void ComputeShader::adopt(unsigned int program)
{
    // The old program may still be bound; deleting it only flags it until it is unbound.
    if (ID)
        glDeleteProgram(ID);
    ID = program;
}

bool ComputeShader::checkCompileErrors(unsigned int object, std::string type)
{
    // Several compute programs share one console: each failure starts with its source path.
    return ProgramBuild::checkCompileErrors(object, type, computePath);
}

void ComputeShader::use()
{
    glUseProgram(ID);
}

// Without a program there is nothing to write to, and GL would report the lookup on
// program 0 as an error while the owner waits for a fixed source.
void ComputeShader::setFloat(const char* name, float value)
{
    if (!ID)
        return;
    glUniform1f(glGetUniformLocation(ID, name), value);
}

void ComputeShader::setVec2(const char* name, glm::vec2& value)
{
    if (!ID)
        return;
    glUniform2fv(glGetUniformLocation(ID, name), 1, &value[0]);
}

void ComputeShader::setInt(const char* name, int value)
{
    if (!ID)
        return;
    glUniform1i(glGetUniformLocation(ID, name), value);
}
