#pragma once

#include <filesystem>
#include <string>

// A fresh directory under the system's temporary folder, removed with everything in it when
// the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root; }
    // Writes `content` to `relative` below the directory, creating folders as needed.
    std::filesystem::path write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path root;
};

// Changes the working directory for the lifetime of the object: the program finds everything
// relative to it ("assets/...").
class ScopedWorkingDir {
public:
    explicit ScopedWorkingDir(const std::filesystem::path& directory);
    ~ScopedWorkingDir();
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    std::filesystem::path previous;
};

// The repository's own folder (holds assets/).
std::filesystem::path sourceDir();
