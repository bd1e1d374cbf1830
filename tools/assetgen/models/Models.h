#pragma once

#include <filesystem>

// Writes every model of the scene, with its textures, below assetsDir/models/. The output is the
// same, byte for byte, on every run.
void generateModels(const std::filesystem::path& assetsDir);
