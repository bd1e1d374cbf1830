#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The files one program was last built from (the files of its stages, then everything they
// include) and, once its owner follows it, the flag that a save of any of them raises. A file
// shared by several programs is watched once per flag, so a save raises each owner's flag once
// and each owner rebuilds once.
class ProgramSources {
public:
    // Which of the program's files the owner wants the watcher to follow: all of them, or only
    // the included ones when the owner registers the stage files itself.
    enum class Follow { everything, includes };
    // One file watched for one flag (defined with the registrations).
    struct Watch;

    ProgramSources() = default;
    ~ProgramSources();
    ProgramSources(const ProgramSources&) = delete;
    ProgramSources& operator=(const ProgramSources&) = delete;

    // Stage files first, then the included ones, each once.
    const std::vector<std::string>& files() const { return current; }

    // From now on a save of one of the files raises `flag` on the watcher thread; the owner
    // rebuilds on the main thread. `flag` must outlive the watcher thread.
    void follow(std::atomic<bool>& flag, Follow which);

    // After a build read its sources. `complete` is false when a file could not be read: then
    // what was read before is kept as well, since the previous program is still the one in use.
    void update(std::vector<std::string> files, std::size_t stageFiles, bool complete);

    // The registrations of the watcher table are made while the program starts; the ones made
    // here follow them, so they wait for this call (once, after start-up). Later follows and
    // newly included files are registered at once.
    static void openRegistrations();
    // After FileWatcher::stop: the next openRegistrations registers everything again.
    static void closeRegistrations();

private:
    std::vector<std::string> current;
    std::size_t stages = 0;
    std::atomic<bool>* flag = nullptr;
    Follow which = Follow::everything;
    std::vector<std::shared_ptr<Watch>> watches;

    void rewatch();
};
