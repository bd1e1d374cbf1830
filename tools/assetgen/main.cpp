// assetgen <output-assets-dir>: writes every generated asset (sky faces, music, text scripts and,
// when built with them, the models) below the given folder. The output depends on nothing but
// this program, so two runs produce byte-identical files.
#include "Music.h"
#include "Scripts.h"
#include "Sky.h"
#ifdef ASSETGEN_HAS_MODELS
#include "models/Models.h"
#endif

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: assetgen <output-assets-dir>" << std::endl;
        return 2;
    }
    const std::filesystem::path assetsDir = argv[1];
    try {
        std::filesystem::create_directories(assetsDir);
        Scripts::generate(assetsDir);
        Sky::generate(assetsDir);
        Music::generate(assetsDir);
#ifdef ASSETGEN_HAS_MODELS
        generateModels(assetsDir);
#else
        std::cout << "assetgen: built without the models; none written" << std::endl;
#endif
    } catch (const std::exception& e) {
        std::cerr << "assetgen: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
