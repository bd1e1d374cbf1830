#pragma once

#include <string>

// What Shader and ComputeShader share: reading a stage's source and checking a build step.
namespace ProgramBuild {

// Reads the whole file into `code`, splicing in the files named by `#include "file"` lines
// (relative to the including file). On failure prints
// "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: <reason>" and returns false.
bool readSource(const char* path, std::string& code);

// Tests the compile status of a stage (or the link status when `type` is "PROGRAM") and prints
// the info log on failure. `prefix` is printed first: empty for drawing programs, the source
// path for compute programs (a compile failure puts a line end after it, a link failure not).
bool checkCompileErrors(unsigned int object, const std::string& type, const std::string& prefix);

// Compiles one stage; returns 0 after printing the log when it does not compile.
unsigned int compileStage(unsigned int stageType, const std::string& code, const std::string& label,
                          const std::string& prefix);

} // namespace ProgramBuild
