// The committed assets are exactly what the generator makes: running it again reproduces every
// generated file byte for byte, and no committed file is missing from its output.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Files below `root`, relative to it; shaders are written by hand, not generated.
std::set<std::string> filesBelow(const fs::path& root)
{
    std::set<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(e.path(), root).generic_string();
        if (e.is_regular_file() && relative.rfind("shaders/", 0) != 0)
            files.insert(relative);
    }
    return files;
}

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Regeneration, GeneratorReproducesEveryCommittedAssetByteForByte)
{
    TempDir out;
    const std::string command = std::string("\"") + ASSETGEN_PATH + "\" \"" + out.path().string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const fs::path committed = sourceDir() / "assets";
    const std::set<std::string> generated = filesBelow(out.path());
    const std::set<std::string> present = filesBelow(committed);
    ASSERT_FALSE(generated.empty());
    for (const std::string& file : generated) {
        ASSERT_TRUE(present.count(file)) << file << " is generated but not committed";
        EXPECT_TRUE(contents(out.path() / file) == contents(committed / file)) << file << " differs from its regenerated copy";
    }
    for (const std::string& file : present)
        EXPECT_TRUE(generated.count(file)) << file << " is committed but no longer generated";
}
