#include "gpu/ProgramBuild.h"

#include <GL/glew.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace ProgramBuild {

namespace {

// A source that cannot be read, described with the file it concerns: the stream library's own
// description ("basic_ios::clear: iostream error") does not say which of a program's files,
// or which file they include, is missing.
class UnreadableSource : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string readWhole(const std::filesystem::path& path, const std::string& named)
{
    std::ifstream in;
    in.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    try {
        in.open(path);
        std::stringstream stream;
        stream << in.rdbuf();
        in.close();
        return stream.str();
    } catch (const std::ifstream::failure& failure) {
        throw UnreadableSource(named + " cannot be read (" + failure.what() + ")");
    }
}

// Recognises `#include "name"` (blanks allowed around the '#'; anything may follow the closing
// quote) and gives the quoted name.
bool includedName(const std::string& line, std::string& name)
{
    const char* blanks = " \t";
    std::size_t at = line.find_first_not_of(blanks);
    if (at == std::string::npos || line[at] != '#')
        return false;
    at = line.find_first_not_of(blanks, at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return false;
    const std::size_t open = line.find_first_not_of(blanks, at + 7);
    if (open == at + 7 || open == std::string::npos || line[open] != '"')
        return false;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos || close == open + 1)
        return false;
    name = line.substr(open + 1, close - open - 1);
    return true;
}

// Shaders share functions through `#include "file"` lines, resolved against the directory of
// the file that names them. Core GLSL has no include, so the text is spliced in before
// compiling; the depth limit stops a file that includes itself.
void expandIncludes(const std::filesystem::path& file, std::string& code, int depth)
{
    std::string expanded;
    std::istringstream lines(code);
    std::string line;
    while (std::getline(lines, line)) {
        std::string name;
        if (!includedName(line, name)) {
            expanded += line + "\n";
            continue;
        }
        const std::filesystem::path included = file.parent_path() / name;
        const std::string named = included.string() + " (included from " + file.string() + ")";
        if (depth > 8)
            throw UnreadableSource(named + " nests includes more than 8 deep");
        std::string text = readWhole(included, named);
        expandIncludes(included, text, depth + 1);
        expanded += text;
    }
    code = expanded;
}

} // namespace

bool readSource(const char* path, std::string& code)
{
    try {
        std::string text = readWhole(path, path);
        expandIncludes(path, text, 0);
        code = std::move(text);
    } catch (const UnreadableSource& failure) {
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

bool linkInto(unsigned int& id, std::initializer_list<unsigned int> stages, const std::string& prefix)
{
    unsigned int program = glCreateProgram();
    for (unsigned int stage : stages)
        if (stage)
            glAttachShader(program, stage);
    glLinkProgram(program);
    const bool linked = checkCompileErrors(program, "PROGRAM", prefix);
    for (unsigned int stage : stages)
        if (stage)
            glDeleteShader(stage);
    if (!linked) {
        glDeleteProgram(program);
        return false;
    }
    // The old program may still be bound; deleting it only flags it until it is unbound.
    if (id)
        glDeleteProgram(id);
    id = program;
    return true;
}

} // namespace ProgramBuild
