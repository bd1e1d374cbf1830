#include "model/CheckedIOSystem.h"

#include "app/TextFile.h"

#include <string>

bool CheckedIOSystem::Exists(const char* path) const
{
    // The default test opens the file to see whether it exists.
    std::string problem;
    return TextFile::check(path, problem);
}

Assimp::IOStream* CheckedIOSystem::Open(const char* path, const char* mode)
{
    // Only reading is checked: a file opened for writing need not exist yet.
    std::string problem;
    if (mode && mode[0] == 'r' && !TextFile::check(path, problem))
        return nullptr;
    return DefaultIOSystem::Open(path, mode);
}
