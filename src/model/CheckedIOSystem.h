#pragma once

#include <assimp/DefaultIOSystem.h>

// The importer's file access for model files and every file they reference (a glTF's buffers,
// an OBJ's material library): only regular files of a sane size are opened. The default one
// opens whatever stands at a path, and a FIFO put there would block start-up for good.
class CheckedIOSystem : public Assimp::DefaultIOSystem {
public:
    bool Exists(const char* path) const override;
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
};
