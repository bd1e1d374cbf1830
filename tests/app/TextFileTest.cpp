/*
 * Checks which paths a size-limited text reader accepts and what it reports for the rest. A table
 * pairs a function that makes a bad path with the message expected for it, and one test runs each
 * row through read. The other tests cover a long file read back whole and check, which judges a
 * path without returning text.
 */
#include "app/TextFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Refused {
    const char* what;
    std::string (*make)(const TempDir&);
    const char* problem;
};

// Each of these stood in for a script in a real edit and either hung the program in open(),
// read without end, or read nothing without a word.
const Refused refusals[] = {
    {"fifo",
     [](const TempDir& dir) {
         const std::string path = (dir.path() / "drops.txt").string();
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
     },
     "is not a regular file"},
    {"device", [](const TempDir&) { return std::string("/dev/zero"); }, "is not a regular file"},
    {"directory", [](const TempDir& dir) { return dir.path().string(); }, "is a directory"},
    {"missing", [](const TempDir& dir) { return (dir.path() / "gone.txt").string(); }, "No such file or directory"},
    {"too large",
     [](const TempDir& dir) { return dir.write("big.txt", std::string(TextFile::maxTextBytes + 1, 'x')).string(); },
     "is larger than 4 MB"},
};

TEST(TextFile, RefusesWhatIsNotASmallRegularFileAndKeepsTheText)
{
    for (const Refused& row : refusals) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string path = row.make(dir);
        // A non-empty start value tells a string left alone from one that was cleared.
        std::string text = "previous";
        std::string problem;
        EXPECT_FALSE(TextFile::read(path, text, problem));
        EXPECT_EQ(problem, row.problem);
        EXPECT_EQ(text, "previous");
    }
}

TEST(TextFile, ReadsARegularFileWhole)
{
    TempDir dir;
    // The 200000 trailing spaces catch a reader that stops after a short first chunk or trims
    // white space.
    const std::string content = "3 10\n0.5 0.5 0.5 0.04 0.01\n" + std::string(200000, ' ');
    const std::string path = dir.write("drops.txt", content).string();
    std::string text;
    std::string problem;
    ASSERT_TRUE(TextFile::read(path, text, problem)) << problem;
    EXPECT_EQ(text, content);
    EXPECT_TRUE(TextFile::check(path, problem));
}

TEST(TextFile, CheckAppliesTheSameRulesWithoutReading)
{
    TempDir dir;
    const std::string fifo = (dir.path() / "face.jpeg").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string problem;
    EXPECT_FALSE(TextFile::check(fifo, problem));
    EXPECT_EQ(problem, "is not a regular file");
    const std::string small = dir.write("model.obj", std::string(100, 'v')).string();
    // The optional last argument replaces the default limit: 100 bytes against 99 is one too many,
    // and the message then counts in bytes.
    EXPECT_FALSE(TextFile::check(small, problem, 99));
    EXPECT_EQ(problem, "is larger than 99 bytes");
}

} // namespace
