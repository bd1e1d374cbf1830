#include "app/FileWatcher.h"

#include "app/ReportedFailure.h"

#include <cerrno>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <system_error>

std::vector<WatchedFile*> FileWatcher::files;
std::atomic<bool> FileWatcher::running{false};
std::thread FileWatcher::fileWatcher;
std::mutex FileWatcher::addShaderMutex;

namespace {

void sleepOnePeriod()
{
    timespec remaining{0, 100000000};
    // A signal may cut the sleep short; finish the period so that the polling rate holds.
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

void watchFiles()
{
    while (FileWatcher::running) {
        sleepOnePeriod();
        std::lock_guard<std::mutex> lock(FileWatcher::addShaderMutex);
        for (WatchedFile* file : FileWatcher::files) {
            std::error_code error;
            // Editors that save through a temporary file leave the path missing for a moment:
            // skip it this sweep and compare again in the next one.
            const std::filesystem::file_status status = std::filesystem::status(file->path, error);
            if (error || !std::filesystem::exists(status))
                continue;
            // Anything but a regular file (a FIFO, a device, a directory) is skipped too: no
            // owner could read it. Said once, so that the edit does not just seem lost; the file
            // that mends it has a time of its own, which fires then.
            if (!std::filesystem::is_regular_file(status)) {
                if (!file->irregular)
                    std::cout << file->path.string() << ": is not a regular file; not read until one is saved there"
                              << std::endl;
                file->irregular = true;
                continue;
            }
            file->irregular = false;
            auto time = std::filesystem::last_write_time(file->path, error);
            if (error)
                continue;
            if (time != file->lastWriteTime) {
                file->callback();
                file->lastWriteTime = time;
            }
        }
    }
}

} // namespace

void FileWatcher::add(std::string path, std::function<void()> callback)
{
    auto* file = new WatchedFile{std::filesystem::path(path), {}, std::move(callback)};
    if (!std::filesystem::exists(file->path)) {
        std::cerr << "File does not exist: " << path << std::endl;
        delete file;
        throw ReportedFailure("File does not exist: " + path);
    }
    std::error_code error;
    file->lastWriteTime = std::filesystem::last_write_time(file->path, error);
    // Its owner reads it at start-up and says so itself.
    file->irregular = !std::filesystem::is_regular_file(file->path, error);
    std::lock_guard<std::mutex> lock(addShaderMutex);
    files.push_back(file);
}

void FileWatcher::start()
{
    running = true;
    fileWatcher = std::thread(watchFiles);
}

void FileWatcher::stop()
{
    running = false;
    if (fileWatcher.joinable())
        fileWatcher.join();
    std::lock_guard<std::mutex> lock(addShaderMutex);
    for (WatchedFile* file : files)
        delete file;
    files.clear();
}
