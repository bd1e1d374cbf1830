#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class ProgramSources;

// What Shader and ComputeShader share: reading a stage's source and checking a build step.
namespace ProgramBuild {

// Includes resolve only inside this folder (relative to the working directory).
inline constexpr const char* shaderRoot = "assets/shaders";
inline constexpr int maxIncludeDepth = 8;

// Where `#include "name"` in `includer` leads: a relative path from the including file's folder
// that never climbs above `shaderRoot` (`..` is fine while it stays inside) and, through links,
// still ends inside it. Gives the path below `shaderRoot` ("assets/shaders/common/lights.glsl"),
// or false with `problem` saying why not. What stands there is checked when it is read.
bool resolveInclude(const std::filesystem::path& includer, const std::string& name, std::filesystem::path& resolved,
                    std::string& problem);

// Reads the stage's file into `code` through TextFile (so nothing that stands at a path can
// block or exhaust the program), splicing in the files named by `#include "file"` lines.
// `files` receives the files the source is made of: the stage's file first, then each include
// once, also one that could not be read (saving it should bring the next try). On failure
// prints one "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: " line naming the file, or for an
// include the including file, its line and the name, and returns false.
bool readSource(const char* path, std::string& code, std::vector<std::string>& files);

// Reads the sources of a program's stages in order (a null path is a stage the program does
// not have), stopping at the first that cannot be read, and tells `sources` which files were
// read. True when every stage was read.
bool readStages(const std::vector<std::pair<const char*, std::string*>>& stages, ProgramSources& sources);

// Tests the compile status of a stage (or the link status when `type` is "PROGRAM") and prints
// the info log on failure. `prefix` is printed first: empty for drawing programs, the source
// path for compute programs (a compile failure puts a line end after it, a link failure not).
bool checkCompileErrors(unsigned int object, const std::string& type, const std::string& prefix);

// Puts `line` (a "#define ...") after the source's #version line, which nothing but comments may
// precede; the lines after it keep their numbers, so a compiler message points at the same line
// with or without it. A source without a version line gets it first, where the compiler still
// reports what is missing.
void addAfterVersion(std::string& code, const std::string& line);

// Compiles one stage; returns 0 after printing the log when it does not compile.
unsigned int compileStage(unsigned int stageType, const std::string& code, const std::string& label,
                          const std::string& prefix);

// Links the compiled stages (attached in the given order; zeros are skipped; several of one
// type make one stage of that type) and deletes them.
// On success the new program replaces `id` (the old one is deleted) and true is returned; on
// a link failure the log is printed after `prefix` and `id` is left as it was.
bool linkInto(unsigned int& id, const std::vector<unsigned int>& stages, const std::string& prefix);

} // namespace ProgramBuild
