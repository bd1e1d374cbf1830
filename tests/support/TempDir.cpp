/*
 * Ties scratch folders and the working directory to object lifetimes: constructors throw on
 * failure, while destructors ignore file system errors.
 */
#include "support/TempDir.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvanel-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so afterwards the string holds the real folder name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    root = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const
{
    std::filesystem::path file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    // Truncation makes a second write to the same name replace the first.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    return file;
}

ScopedWorkingDir::ScopedWorkingDir(const std::filesystem::path& directory)
    : previous(std::filesystem::current_path())
{
    std::filesystem::current_path(directory);
}

ScopedWorkingDir::~ScopedWorkingDir()
{
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
}

std::filesystem::path sourceDir()
{
    return CORVANEL_SOURCE_DIR;
}
