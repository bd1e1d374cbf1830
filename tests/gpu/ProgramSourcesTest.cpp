#include "app/FileWatcher.h"
#include "gpu/ProgramBuild.h"
#include "gpu/ProgramSources.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Where a stage's includes may lead. Every refusal is one line that names the including file,
// the line and the name, and reading never blocks on what stands at a path.
TEST(IncludeRules, OnlyRegularFilesInsideTheShaderFolder)
{
    TempDir dir;
    dir.write("assets/shaders/common/a.glsl", "float a() { return 1.0; }\n");
    dir.write("assets/camera.txt", "1\n");
    dir.write("outside.glsl", "float o() { return 2.0; }\n");
    dir.write("assets/shaders/huge.glsl", std::string(5u << 20, ' '));
    dir.write("assets/shaders/mb.glsl", std::string(1u << 20, ' '));
    ASSERT_EQ(::mkfifo((dir.path() / "assets/shaders/pipe.glsl").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.path() / "outside.glsl", dir.path() / "assets/shaders/link.glsl");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "assets/shaders/zero.glsl");
    ScopedWorkingDir cwd(dir.path());

    const std::string root = "assets/shaders/";
    const struct {
        const char* stage;   // the including file, below assets/shaders/ unless it says otherwise
        const char* name;    // what its line 2 includes
        const char* problem; // null: spliced; otherwise the end of the one message line
    } cases[] = {
        {"t.frag", "common/a.glsl", nullptr},
        {"sky/t.frag", "../common/a.glsl", nullptr},
        {"t.frag", "sky/../common/./a.glsl", nullptr},
        {"t.frag", "/dev/zero", "an absolute path is refused; includes name files inside assets/shaders/"},
        {"t.frag", "../camera.txt", "leads outside assets/shaders/"},
        // Back inside in the end, but out of the folder on the way.
        {"t.frag", "../shaders/common/a.glsl", "leads outside assets/shaders/"},
        {"t.frag", "common", "assets/shaders/common cannot be read (is a directory)"},
        {"t.frag", "pipe.glsl", "assets/shaders/pipe.glsl cannot be read (is not a regular file)"},
        {"t.frag", "huge.glsl", "assets/shaders/huge.glsl cannot be read (is larger than 4 MB)"},
        {"t.frag", "link.glsl", "assets/shaders/link.glsl leads outside assets/shaders/ through a link"},
        {"t.frag", "zero.glsl", "assets/shaders/zero.glsl leads outside assets/shaders/ through a link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + " includes " + c.name);
        const std::string stage = root + c.stage;
        dir.write(stage, std::string("#version 450 core\n#include \"") + c.name + "\"\nvoid main(){}\n");
        std::string code = "kept";
        std::vector<std::string> files;
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        const bool read = ProgramBuild::readSource(stage.c_str(), code, files);
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_LT(took, std::chrono::seconds(2));
        if (!c.problem) {
            EXPECT_TRUE(read) << out;
            EXPECT_EQ(out, "");
            EXPECT_NE(code.find("float a()"), std::string::npos) << code;
            EXPECT_EQ(files, (std::vector<std::string>{stage, root + "common/a.glsl"}));
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(code, "kept");
            EXPECT_EQ(out, "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: " + stage + ":2: #include \"" + c.name + "\": " +
                               c.problem + "\n");
        }
    }

    // A file that is no source of ours may include nothing at all.
    dir.write("top.frag", "#version 450 core\n#include \"assets/shaders/common/a.glsl\"\n");
    std::string code;
    std::vector<std::string> files;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ProgramBuild::readSource("top.frag", code, files));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: top.frag:2: #include \"assets/shaders/common/a.glsl\": "
              "top.frag is not inside assets/shaders/, so it may include nothing\n");

    // Each file is small, but spliced many times they would not be: the whole is held to the limit.
    dir.write("assets/shaders/many.frag", std::string(5, '\n') + "#include \"mb.glsl\"\n#include \"mb.glsl\"\n"
                                          "#include \"mb.glsl\"\n#include \"mb.glsl\"\n#include \"mb.glsl\"\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ProgramBuild::readSource("assets/shaders/many.frag", code, files));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: assets/shaders/many.frag "
                                                      "with its includes is larger than 4 MB\n");
}

bool raisedWithin(std::atomic<bool>& flag, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (flag.exchange(false))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void save(const std::filesystem::path& file, int step)
{
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(step));
}

std::vector<std::string> registeredPaths()
{
    std::vector<std::string> paths;
    for (WatchedFile* file : FileWatcher::files)
        paths.push_back(file->path.string());
    return paths;
}

// The watcher side of a program's files: registrations wait for the fixed ones, a file shared
// by two programs of one owner is watched once, and only a file a program still reads rebuilds.
TEST(ProgramSources, SavesOfAnyFileRaiseTheOwnersFlagOnce)
{
    TempDir dir;
    for (const char* file : {"a.vert", "a.frag", "b.frag", "shared.glsl", "old.glsl", "fixed.txt"})
        dir.write(file, "x\n");
    ScopedWorkingDir cwd(dir.path());
    std::atomic<bool> owner{false};
    std::atomic<bool> other{false};

    ProgramSources first;
    ProgramSources second;
    ProgramSources third;
    first.update({"a.vert", "a.frag", "shared.glsl", "old.glsl"}, 2, true);
    first.follow(owner, ProgramSources::Follow::includes);
    second.update({"a.vert", "b.frag", "shared.glsl"}, 2, true);
    second.follow(owner, ProgramSources::Follow::includes);
    third.update({"a.vert", "b.frag"}, 2, true);
    third.follow(other, ProgramSources::Follow::everything);
    EXPECT_TRUE(FileWatcher::files.empty()) << "registered before the fixed registrations were made";

    FileWatcher::add("fixed.txt", [] {});
    ProgramSources::openRegistrations();
    EXPECT_EQ(registeredPaths(), (std::vector<std::string>{"fixed.txt", "shared.glsl", "old.glsl", "a.vert", "b.frag"}));

    FileWatcher::start();
    save("shared.glsl", 10);
    EXPECT_TRUE(raisedWithin(owner, std::chrono::milliseconds(2000)));
    EXPECT_FALSE(raisedWithin(owner, std::chrono::milliseconds(300))) << "one save raised the flag twice";
    EXPECT_FALSE(other.exchange(false));
    save("b.frag", 11);
    EXPECT_TRUE(raisedWithin(other, std::chrono::milliseconds(2000)));

    // old.glsl is no longer included: saving it rebuilds nothing. A newly included file is
    // registered at once, since the fixed registrations are made by now.
    dir.write("new.glsl", "x\n");
    first.update({"a.vert", "a.frag", "shared.glsl", "new.glsl"}, 2, true);
    save("old.glsl", 12);
    EXPECT_FALSE(raisedWithin(owner, std::chrono::milliseconds(400)));
    save("new.glsl", 13);
    EXPECT_TRUE(raisedWithin(owner, std::chrono::milliseconds(2000)));

    FileWatcher::stop();
    ProgramSources::closeRegistrations();
}

} // namespace
