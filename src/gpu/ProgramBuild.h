#pragma once

#include <initializer_list>
#include <string>

// What Shader and ComputeShader share: reading a stage's source and checking a build step.
namespace ProgramBuild {

// Reads the whole file into `code`, splicing in the files named by `#include "file"` lines
// (relative to the including file). On failure prints
// "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: <file> cannot be read (<reason>)", naming the
// file that failed (and the file that includes it), and returns false.
bool readSource(const char* path, std::string& code);

// Tests the compile status of a stage (or the link status when `type` is "PROGRAM") and prints
// the info log on failure. `prefix` is printed first: empty for drawing programs, the source
// path for compute programs (a compile failure puts a line end after it, a link failure not).
bool checkCompileErrors(unsigned int object, const std::string& type, const std::string& prefix);

// Compiles one stage; returns 0 after printing the log when it does not compile.
unsigned int compileStage(unsigned int stageType, const std::string& code, const std::string& label,
                          const std::string& prefix);

// Links the compiled stages (attached in the given order; zeros are skipped) and deletes them.
// On success the new program replaces `id` (the old one is deleted) and true is returned; on
// a link failure the log is printed after `prefix` and `id` is left as it was.
bool linkInto(unsigned int& id, std::initializer_list<unsigned int> stages, const std::string& prefix);

} // namespace ProgramBuild
