#include "gpu/ProgramBuild.h"

#include <GL/glew.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace ProgramBuild {

bool readSource(const char* path, std::string& code)
{
    std::ifstream file;
    file.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    try {
        file.open(path);
        std::stringstream stream;
        stream << file.rdbuf();
        file.close();
        code = stream.str();
    } catch (const std::ifstream::failure& failure) {
        std::cout << "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: " << failure.what() << std::endl;
        return false;
    }
    return true;
}

bool checkCompileErrors(unsigned int object, const std::string& type, const std::string& prefix)
{
    const bool isProgram = type == "PROGRAM";
    int success = 0;
    if (isProgram)
        glGetProgramiv(object, GL_LINK_STATUS, &success);
    else
        glGetShaderiv(object, GL_COMPILE_STATUS, &success);
    if (success)
        return true;

    char infoLog[1024] = {};
    if (isProgram)
        glGetProgramInfoLog(object, sizeof infoLog, nullptr, infoLog);
    else
        glGetShaderInfoLog(object, sizeof infoLog, nullptr, infoLog);

    std::ostringstream message;
    if (!prefix.empty())
        message << prefix << (isProgram ? "" : "\n");
    message << (isProgram ? "ERROR::PROGRAM_LINKING_ERROR of type: " : "ERROR::SHADER_COMPILATION_ERROR of type: ")
            << type << "\n"
            << infoLog << "\n -- --------------------------------------------------- -- ";
    std::cout << message.str() << std::endl;
    return false;
}

unsigned int compileStage(unsigned int stageType, const std::string& code, const std::string& label,
                          const std::string& prefix)
{
    unsigned int stage = glCreateShader(stageType);
    const char* source = code.c_str();
    glShaderSource(stage, 1, &source, nullptr);
    glCompileShader(stage);
    if (!checkCompileErrors(stage, label, prefix)) {
        glDeleteShader(stage);
        return 0;
    }
    return stage;
}

} // namespace ProgramBuild
