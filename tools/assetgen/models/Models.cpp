/*
 * Creates the output folders, then writes the shark, the fish and the three props into them one
 * after another, reporting progress on standard output.
 */
#include "Models.h"

#include "Fish.h"
#include "Props.h"
#include "Shark.h"

#include <iostream>

void generateModels(const std::filesystem::path& assetsDir)
{
    const std::filesystem::path models = assetsDir / "models";
    // This has to come before the writers, since opening a file for output does not create its
    // folder. Folders that already exist are kept, so a second run works too.
    for (const char* folder : {"whiteshark", "lowpoly-fish", "Crate", "floor", "sphere"})
        std::filesystem::create_directories(models / folder);

    const Shark shark;
    shark.write(models / "whiteshark");
    std::cout << "models/whiteshark/WhiteShark.gltf: " << shark.mesh().vertexCount() << " vertices, "
              << shark.mesh().triangleCount() << " triangles, " << shark.rig().joints().size() << " joints\n";
    const Fish fish;
    fish.write(models / "lowpoly-fish");
    std::cout << "models/lowpoly-fish/lowfish.gltf: " << fish.mesh().vertexCount() << " vertices, "
              << fish.mesh().triangleCount() << " triangles\n";
    // An exception from a props writer leaves this function at once, with the models written
    // before it still on disk.
    Props::writeCrate(models / "Crate");
    Props::writeFloor(models / "floor");
    Props::writeSphere(models / "sphere");
    std::cout << "models/Crate/Crate1.obj, models/floor/floor.obj, models/sphere/sphere.obj" << std::endl;
}
