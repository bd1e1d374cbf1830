/*
 * Checks when a file watcher calls the callbacks registered for a path, and when it must stay
 * quiet. The usual path is to create a file with a fixed old modification time, register a
 * recording callback with add, start the watcher, edit the file and compare the recorded ids with
 * the expected list. Registrations belong to FileWatcher itself and not to a test, so stop has to
 * run before the next test registers and before a recorder goes away. Exact lists are compared
 * only after a further pause, so that a late or repeated firing shows up as an extra id.
 */
#include "app/FileWatcher.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

// Callbacks record which registration fired and when. Test code may do more than raise a flag.
class Recorder {
public:
    std::function<void()> callback(int id)
    {
        // The lambda keeps a pointer to this recorder, so the recorder must outlive every
        // registration that holds the callback.
        return [this, id] {
            std::lock_guard<std::mutex> lock(mutex);
            fired.push_back({id, Steady::now()});
        };
    }
    std::vector<int> ids()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> result;
        for (const Firing& firing : fired)
            result.push_back(firing.id);
        return result;
    }
    // With nothing recorded the result is the largest time point, so an upper bound on the delay
    // fails instead of passing by accident.
    Steady::time_point firstTime()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return fired.empty() ? Steady::time_point::max() : fired.front().when;
    }
    // Polls through ids(), which holds the lock only while copying, so a callback can record
    // between polls. It returns as soon as enough firings exist and says nothing about extra ones.
    // The last count is taken after the loop, so a firing during the final 5 ms sleep still
    // counts.
    bool waitForCount(size_t count, std::chrono::milliseconds timeout)
    {
        const auto deadline = Steady::now() + timeout;
        while (ids().size() < count && Steady::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return ids().size() >= count;
    }

private:
    struct Firing {
        int id;
        Steady::time_point when;
    };
    // Guards fired, which callbacks append to while the test thread reads it.
    std::mutex mutex;
    std::vector<Firing> fired;
};

// One sweep comes every 100 ms; the slack covers a loaded machine running many tests at once.
constexpr auto sweepBound = 100ms + 400ms;
// Long enough for several sweeps to have run.
constexpr auto fewSweeps = 350ms;

// Modification times are set explicitly, an hour in the past, so that no test depends on the
// resolution of the file system's clock or on how fast it writes.
const fs::file_time_type base = fs::file_time_type::clock::now() - 1h;

class FileWatcherTest : public testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, and before the fixture's members are destroyed,
    // so no callback is left pointing at a dead recorder.
    void TearDown() override { FileWatcher::stop(); }

    fs::path makeFile(const std::string& name, fs::file_time_type time = base)
    {
        fs::path file = dir.write(name, "first");
        // Must follow the write, which itself stamps the file with the current time.
        fs::last_write_time(file, time);
        return file;
    }

    TempDir dir;
    Recorder recorder;
};

TEST_F(FileWatcherTest, RegistrationBeforeStartIsComparedWithTheTimeSeenByAdd)
{
    fs::path changed = makeFile("changed.txt");
    fs::path untouched = makeFile("untouched.txt");
    FileWatcher::add(changed.string(), recorder.callback(1));
    FileWatcher::add(untouched.string(), recorder.callback(2));
    // A watcher that took its first time at start would read base + 1s as the starting state and
    // never fire.
    fs::last_write_time(changed, base + 1s); // an edit between registration and start

    const auto started = Steady::now();
    FileWatcher::start();
    ASSERT_TRUE(recorder.waitForCount(1, sweepBound));
    EXPECT_LT(recorder.firstTime() - started, sweepBound);
    // At one sweep per 100 ms, 350 ms leaves room for about three more, enough to expose a repeat
    // of 1 or a wrong firing of 2.
    std::this_thread::sleep_for(fewSweeps);
    EXPECT_EQ(recorder.ids(), std::vector<int>{1});
}

TEST_F(FileWatcherTest, OneSaveFiresOnceWithinOneSweep)
{
    fs::path file = makeFile("a.txt");
    FileWatcher::add(file.string(), recorder.callback(1));
    FileWatcher::start();
    // Lets sweeps pass over the unchanged file first, so the firing checked below can only come
    // from the save.
    std::this_thread::sleep_for(fewSweeps);
    EXPECT_TRUE(recorder.ids().empty()) << "fired without a change";

    const auto saved = Steady::now();
    dir.write("a.txt", "second");
    fs::last_write_time(file, base + 1s);
    ASSERT_TRUE(recorder.waitForCount(1, sweepBound));
    EXPECT_LT(recorder.firstTime() - saved, sweepBound);
    std::this_thread::sleep_for(fewSweeps);
    EXPECT_EQ(recorder.ids(), std::vector<int>{1});
}

// Each edit is made while the test holds the registration lock, so that no sweep can fall in
// the middle of it: the watcher sees it as it would see an edit made within one period.
struct Edit {
    const char* name;
    std::function<void(const TempDir&, const fs::path&)> apply;
};

// Each entry ends with the file present and its time different from base; one entry moves it back,
// so a check for "newer than before" would not be enough.
const Edit edits[] = {
    {"two saves in one period",
     [](const TempDir& dir, const fs::path& file) {
         dir.write(file.filename(), "second");
         fs::last_write_time(file, base + 1s);
         dir.write(file.filename(), "third");
         fs::last_write_time(file, base + 2s);
     }},
    {"time going backwards",
     [](const TempDir&, const fs::path& file) { fs::last_write_time(file, base - 24h); }},
    {"renamed over from a temporary file",
     [](const TempDir& dir, const fs::path& file) {
         fs::path temporary = dir.write("save.tmp", "second");
         fs::last_write_time(temporary, base + 5s);
         // The path now names another file that brings its own time, base + 5s, with it.
         fs::rename(temporary, file);
     }},
    {"deleted and re-created",
     [](const TempDir& dir, const fs::path& file) {
         fs::remove(file);
         dir.write(file.filename(), "second");
         fs::last_write_time(file, base + 7s);
     }},
};

TEST_F(FileWatcherTest, EachKindOfEditFiresOnce)
{
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // A fresh recorder for each edit starts the count at zero; the stop at the end of the pass
        // comes before it is destroyed.
        Recorder local;
        fs::path file = makeFile("watched.txt");
        FileWatcher::add(file.string(), local.callback(1));
        FileWatcher::start();
        {
            // The inner block releases the lock before the wait below; held any longer, it would
            // keep sweeps out and the wait would time out.
            std::lock_guard<std::mutex> lock(FileWatcher::addShaderMutex);
            edit.apply(dir, file);
        }
        EXPECT_TRUE(local.waitForCount(1, sweepBound));
        std::this_thread::sleep_for(fewSweeps);
        EXPECT_EQ(local.ids(), std::vector<int>{1});
        FileWatcher::stop();
    }
}

TEST_F(FileWatcherTest, TwoRegistrationsOfOneFileFireInRegistrationOrder)
{
    fs::path file = makeFile("twice.txt");
    FileWatcher::add(file.string(), recorder.callback(1));
    FileWatcher::add(file.string(), recorder.callback(2));
    FileWatcher::start();
    // One change of time has to produce both firings.
    fs::last_write_time(file, base + 1s);
    ASSERT_TRUE(recorder.waitForCount(2, sweepBound));
    std::this_thread::sleep_for(fewSweeps);
    EXPECT_EQ(recorder.ids(), (std::vector<int>{1, 2}));
}

TEST_F(FileWatcherTest, RemovedFileIsSkippedUntilItComesBack)
{
    fs::path gone = makeFile("gone.txt");
    fs::path other = makeFile("other.txt");
    FileWatcher::add(gone.string(), recorder.callback(1));
    FileWatcher::add(other.string(), recorder.callback(2));
    FileWatcher::start();
    fs::remove(gone);
    std::this_thread::sleep_for(fewSweeps);
    EXPECT_TRUE(recorder.ids().empty()) << "a missing file counts as a change";

    // The sweep goes on past the missing file.
    fs::last_write_time(other, base + 1s);
    ASSERT_TRUE(recorder.waitForCount(1, sweepBound));

    // The file returns with base + 3s, not the base it was registered with, so it counts as
    // changed. Its id comes second because the other file fired while it was absent.
    makeFile("gone.txt", base + 3s);
    ASSERT_TRUE(recorder.waitForCount(2, sweepBound));
    std::this_thread::sleep_for(fewSweeps);
    EXPECT_EQ(recorder.ids(), (std::vector<int>{2, 1}));
}

// What no owner could read never fires: a FIFO (opening it would wait for a writer) or a
// directory in place of a watched file is said once, and the regular file that mends it fires.
TEST_F(FileWatcherTest, NonRegularFilesAreSaidOnceAndNeverFire)
{
    for (const char* kind : {"fifo", "directory"}) {
        SCOPED_TRACE(kind);
        Recorder seen;
        fs::path file = makeFile(std::string(kind) + ".txt");
        FileWatcher::add(file.string(), seen.callback(1));
        // Capturing starts before the watcher does and ends after stop, so whatever it prints in
        // between is included.
        testing::internal::CaptureStdout();
        FileWatcher::start();
        fs::remove(file);
        if (kind == std::string("fifo")) {
            ASSERT_EQ(0, mkfifo(file.c_str(), 0600));
        } else {
            fs::create_directory(file);
        }
        // Gives the replacement a changed time, so the silence that follows is due to its kind and
        // not to an unchanged time.
        fs::last_write_time(file, base + 5s);
        std::this_thread::sleep_for(fewSweeps);
        EXPECT_TRUE(seen.ids().empty());

        fs::remove(file);
        makeFile(std::string(kind) + ".txt", base + 7s);
        EXPECT_TRUE(seen.waitForCount(1, sweepBound)) << "the mended file did not fire";
        FileWatcher::stop();
        // Comparing the whole output also proves the line is printed once, although several sweeps
        // met the same FIFO or directory.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  file.string() + ": is not a regular file; not read until one is saved there\n");
        EXPECT_EQ(seen.ids(), (std::vector<int>{1}));
    }
}

TEST_F(FileWatcherTest, MissingFileIsReportedOnStandardErrorAndThrows)
{
    // The relative path is looked up from the temporary folder, where no such file was made.
    ScopedWorkingDir cwd(dir.path());
    testing::internal::CaptureStderr();
    EXPECT_THROW(FileWatcher::add("assets/missing.txt", recorder.callback(1)), std::exception);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File does not exist: assets/missing.txt\n");
    // A failed add must not leave an entry behind.
    EXPECT_TRUE(FileWatcher::files.empty());
}

TEST_F(FileWatcherTest, StopReturnsPromptlyAndLeavesNoRegistrations)
{
    fs::path file = makeFile("a.txt");
    FileWatcher::add(file.string(), recorder.callback(1));
    FileWatcher::start();
    std::this_thread::sleep_for(50ms);

    const auto stopping = Steady::now();
    FileWatcher::stop();
    EXPECT_LT(Steady::now() - stopping, sweepBound);
    EXPECT_TRUE(FileWatcher::files.empty());

    // This edit would fire within a sweep if the watcher were still running.
    fs::last_write_time(file, base + 1s);
    std::this_thread::sleep_for(fewSweeps);
    EXPECT_TRUE(recorder.ids().empty()) << "fired after stop";
}

} // namespace
