#include "gpu/ComputeShader.h"

#include "gpu/ProgramBuild.h"

#include <GL/glew.h>

ComputeShader::ComputeShader(const char* computePath) : computePath(computePath)
{
    // A failed first build leaves ID at 0; the owner keeps running and reloads after an edit.
    reload();
}

bool ComputeShader::reload()
{
    std::string code;
    // The file is read before any GL object exists, so a missing file creates nothing.
    if (!ProgramBuild::readStages({{computePath, &code}}, sources))
        return false;

    unsigned int compute = ProgramBuild::compileStage(GL_COMPUTE_SHADER, code, "COMPUTE", computePath);
    if (!compute)
        return false;

    return ProgramBuild::linkInto(ID, {compute}, computePath);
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
