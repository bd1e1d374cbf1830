#include "gpu/ProgramSources.h"

#include "app/FileWatcher.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <utility>

// One file watched for one flag. The watcher's callback raises the flag only while some program
// still reads the file: an include that was removed from every source stays registered (the
// watcher never drops a registration) but no longer rebuilds anything.
struct ProgramSources::Watch {
    std::string path;
    std::atomic<bool>* flag;
    std::atomic<int> users{0};
    bool registered = false; // main thread only
};

namespace {

bool registrationsOpen = false;
// In the order they were first needed, which is the order they are registered in.
std::vector<std::shared_ptr<ProgramSources::Watch>>& allWatches()
{
    static std::vector<std::shared_ptr<ProgramSources::Watch>> watches;
    return watches;
}

std::shared_ptr<ProgramSources::Watch> watchFor(const std::string& path, std::atomic<bool>* flag)
{
    auto& watches = allWatches();
    for (const auto& watch : watches)
        if (watch->path == path && watch->flag == flag)
            return watch;
    auto watch = std::make_shared<ProgramSources::Watch>();
    watch->path = path;
    watch->flag = flag;
    watches.push_back(watch);
    return watch;
}

void registerWatch(const std::shared_ptr<ProgramSources::Watch>& watch)
{
    if (!registrationsOpen || watch->registered)
        return;
    // A file named by an include that does not exist yet is tried again at the next build.
    std::error_code error;
    if (!std::filesystem::exists(watch->path, error))
        return;
    try {
        FileWatcher::add(watch->path, [watch] {
            if (watch->users.load() > 0)
                *watch->flag = true;
        });
        watch->registered = true;
    } catch (const std::exception&) {
        // Gone between the test and the registration: the next build tries again.
    }
}

} // namespace

ProgramSources::~ProgramSources()
{
    for (const auto& watch : watches)
        --watch->users;
}

void ProgramSources::follow(std::atomic<bool>& owner, Follow files)
{
    for (const auto& watch : watches)
        --watch->users;
    watches.clear();
    flag = &owner;
    which = files;
    rewatch();
}

void ProgramSources::update(std::vector<std::string> files, std::size_t stageFiles, bool complete)
{
    if (!complete) {
        for (const std::string& file : current)
            if (std::find(files.begin(), files.end(), file) == files.end())
                files.push_back(file);
    }
    current = std::move(files);
    stages = std::min(stageFiles, current.size());
    rewatch();
}

void ProgramSources::rewatch()
{
    if (!flag)
        return;
    const std::size_t first = which == Follow::includes ? stages : 0;
    std::vector<std::shared_ptr<Watch>> wanted;
    for (std::size_t i = first; i < current.size(); ++i)
        wanted.push_back(watchFor(current[i], flag));
    for (const auto& watch : wanted)
        if (std::find(watches.begin(), watches.end(), watch) == watches.end())
            ++watch->users;
    for (const auto& watch : watches)
        if (std::find(wanted.begin(), wanted.end(), watch) == wanted.end())
            --watch->users;
    watches = std::move(wanted);
    for (const auto& watch : watches)
        registerWatch(watch);
}

void ProgramSources::openRegistrations()
{
    registrationsOpen = true;
    for (const auto& watch : allWatches())
        if (watch->users.load() > 0)
            registerWatch(watch);
}

void ProgramSources::closeRegistrations()
{
    registrationsOpen = false;
    for (const auto& watch : allWatches())
        watch->registered = false;
}
