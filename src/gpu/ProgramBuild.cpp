/*
 * Turns shader source files into linked GL programs, one step per function, with the caller
 * holding the text and GL names in between. readStages runs readSource on each stage, which
 * splices includes in recursively, and hands the resulting file list to ProgramSources so that
 * saves can be followed. The text may then pass through addAfterVersion before compileStage and
 * linkInto. Reading failures travel as exceptions inside the file and come out as a printed line
 * and false; GL failures go through checkCompileErrors. Compiling and linking need a current GL
 * context.
 */
#include "gpu/ProgramBuild.h"

#include "app/TextFile.h"
#include "gpu/ProgramSources.h"

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace ProgramBuild {

namespace {

// A source that cannot be used, described with the file it concerns (and for an include, the
// line that names it): a program has several files and each may include more.
class UnreadableSource : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    // At least one blank must follow the word, which also rules out longer words such as
    // `#included`. A line turned down here stays in the text as ordinary GLSL.
    if (open == at + 7 || open == std::string::npos || line[open] != '"')
        return false;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos || close == open + 1)
        return false;
    name = line.substr(open + 1, close - open - 1);
    return true;
}

void addFile(std::vector<std::string>& files, const std::string& file)
{
    // Keeps first-seen order: readSource puts the stage's own file in front, and both the size
    // message and readStages count on finding it there.
    if (std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
}

// Everything a stage's text is made of, spliced in order. The whole text is held to the size
// one source file may have, so a file that includes a large one many times cannot fill memory.
struct Expansion {
    std::string code;
    // The caller's list, not a copy, so the files noted before a throw are still known after it.
    std::vector<std::string>& files;
};

// Core GLSL has no include, so the text is spliced in before compiling; the depth limit stops
// a file that includes itself.
void expand(const std::filesystem::path& file, const std::string& text, int depth, Expansion& out)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string name;
        if (!includedName(line, name)) {
            // getline drops the line end, so it is put back. A file whose last line has none gains
            // one, and the line after an include starts on a line of its own.
            out.code += line;
            out.code += '\n';
        } else {
            const std::string where = file.string() + ":" + std::to_string(number) + ": #include \"" + name + "\": ";
            std::filesystem::path included;
            std::string problem;
            if (!resolveInclude(file, name, included, problem))
                throw UnreadableSource(where + problem);
            // Noted before the depth check and the read, since either may throw and the file must
            // be in the list by then.
            addFile(out.files, included.string());
            // The stage's file is depth 0, so with a limit of 8 a file at depth 7 may still
            // include one, and an include found at depth 8 is refused.
            if (depth >= maxIncludeDepth)
                throw UnreadableSource(where + "includes nest more than " + std::to_string(maxIncludeDepth) + " deep");
            std::string body;
            if (!TextFile::read(included.string(), body, problem))
                throw UnreadableSource(where + included.string() + " cannot be read (" + problem + ")");
            expand(included, body, depth + 1, out);
        }
        // Tested after every line and on the text shared by all levels, so nested includes count
        // towards the same limit and stop the expansion early.
        if (out.code.size() > TextFile::maxTextBytes)
            throw UnreadableSource(out.files.front() + " with its includes is larger than " +
                                   std::to_string(TextFile::maxTextBytes >> 20) + " MB");
    }
}

// The path `parts` below the root, or false when `..` would climb above it.
bool descend(std::vector<std::filesystem::path>& parts, const std::filesystem::path& relative)
{
    // Works on names alone, without touching the disk. With `parts` holding "post",
    // "../common/lights.glsl" pops "post" and leaves "common", "lights.glsl"; one more ".." in
    // front would find `parts` empty and fail.
    for (const std::filesystem::path& part : relative) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else {
            parts.push_back(part);
        }
    }
    return true;
}

} // namespace

bool resolveInclude(const std::filesystem::path& includer, const std::string& name, std::filesystem::path& resolved,
                    std::string& problem)
{
    namespace fs = std::filesystem;
    const fs::path named(name);
    if (named.has_root_path()) {
        problem = "an absolute path is refused; includes name files inside " + std::string(shaderRoot) + "/";
        return false;
    }
    std::error_code error;
    const fs::path root = fs::absolute(shaderRoot, error).lexically_normal();
    // The including file's folder as seen from the root: "post" for assets/shaders/post/a.frag,
    // "." for a file directly in the root, and a path starting with ".." for one outside.
    const fs::path from = fs::absolute(includer, error).lexically_normal().parent_path().lexically_relative(root);
    std::vector<fs::path> parts;
    if (from.empty() || *from.begin() == ".." || !descend(parts, from)) {
        problem = includer.string() + " is not inside " + std::string(shaderRoot) + "/, so it may include nothing";
        return false;
    }
    // `parts` still holds the includer's folder, so the name is taken relative to it. Nothing left
    // means the name leads to the root folder itself, which is no file.
    if (!descend(parts, named) || parts.empty()) {
        problem = "leads outside " + std::string(shaderRoot) + "/";
        return false;
    }
    // Rebuilt from the cleaned parts, so different spellings of one file give the same path and
    // addFile can tell they are equal.
    resolved = shaderRoot;
    for (const fs::path& part : parts)
        resolved /= part;
    // A link inside the folder may still point anywhere: what it leads to must be inside too.
    error.clear();
    // The weak form accepts a path whose end does not exist yet; a missing file is then reported
    // by the read in expand.
    const fs::path real = fs::weakly_canonical(resolved, error);
    const fs::path realRoot = fs::weakly_canonical(shaderRoot, error);
    const fs::path below = real.lexically_relative(realRoot);
    if (error || below.empty() || *below.begin() == ".." || below == ".") {
        problem = resolved.string() + " leads outside " + std::string(shaderRoot) + "/ through a link";
        return false;
    }
    return true;
}

bool readSource(const char* path, std::string& code, std::vector<std::string>& files)
{
    files.clear();
    // Listed before the read, so the list has its first entry even on failure; readStages skips
    // that entry without testing for it.
    files.push_back(path);
    try {
        std::string text;
        std::string problem;
        if (!TextFile::read(path, text, problem))
            throw UnreadableSource(std::string(path) + " cannot be read (" + problem + ")");
        Expansion out{{}, files};
        expand(path, text, 0, out);
        // Reached only when the whole expansion worked: on failure `code` keeps what it held.
        code = std::move(out.code);
    } catch (const UnreadableSource& failure) {
        std::cout << "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: " << failure.what() << std::endl;
        return false;
    }
    return true;
}

bool readStages(const std::vector<std::pair<const char*, std::string*>>& stages, ProgramSources& sources)
{
    std::vector<std::string> files;
    std::vector<std::string> included;
    bool read = true;
    for (const auto& [path, code] : stages) {
        if (!path)
            continue;
        files.push_back(path);
        std::vector<std::string> stageFiles;
        read = readSource(path, *code, stageFiles);
        // Done before the break, so the includes of a stage that failed are passed on too. The
        // first entry is the stage's file, already in `files`.
        included.insert(included.end(), stageFiles.begin() + 1, stageFiles.end());
        if (!read)
            break;
    }
    // Taken before the includes are appended, as it marks where they begin. Two stages sharing one
    // include give three files and a count of 2.
    const std::size_t stageFiles = files.size();
    for (const std::string& file : included)
        addFile(files, file);
    sources.update(std::move(files), stageFiles, read);
    return read;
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

    // Zeroed, so it prints as empty text if GL writes nothing; a longer log is cut to fit with its
    // terminator.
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

void addAfterVersion(std::string& code, const std::string& line)
{
    std::size_t start = 0;
    int number = 1;
    while (start < code.size()) {
        const std::size_t end = code.find('\n', start);
        const std::size_t text = code.find_first_not_of(" \t", start);
        if (text != std::string::npos && code.compare(text, 8, "#version") == 0 && end != std::string::npos) {
            code.insert(end + 1, line + "\n#line " + std::to_string(number + 1) + "\n");
            return;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
        ++number;
    }
    code.insert(0, line + "\n");
}

unsigned int compileStage(unsigned int stageType, const std::string& code, const std::string& label,
                          const std::string& prefix)
{
    unsigned int stage = glCreateShader(stageType);
    // GL copies the text during glShaderSource, so `code` need not outlive the call. No length is
    // passed, so it is read up to the terminating null.
    const char* source = code.c_str();
    glShaderSource(stage, 1, &source, nullptr);
    glCompileShader(stage);
    if (!checkCompileErrors(stage, label, prefix)) {
        glDeleteShader(stage);
        return 0;
    }
    return stage;
}

bool linkInto(unsigned int& id, const std::vector<unsigned int>& stages, const std::string& prefix)
{
    // Built beside the old program, so `id` stays usable until the link is known to have worked.
    unsigned int program = glCreateProgram();
    for (unsigned int stage : stages)
        if (stage)
            glAttachShader(program, stage);
    glLinkProgram(program);
    const bool linked = checkCompileErrors(program, "PROGRAM", prefix);
    // Done whether or not the link worked, so the caller must not use the stage names again. GL
    // keeps an attached shader until its program is deleted.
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
    // Uniform locations and values belong to a program object, so those obtained from the old one
    // do not carry over and must be looked up and set again.
    id = program;
    return true;
}

} // namespace ProgramBuild
