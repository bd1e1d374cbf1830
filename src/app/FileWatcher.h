#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One registration: a file and what to run when its modification time changes.
struct WatchedFile {
    std::filesystem::path path;
    std::filesystem::file_time_type lastWriteTime;
    std::function<void()> callback;
    // Set while something other than a regular file stands at the path, so that it is said once.
    bool irregular = false;
};

// Polls registered files ten times a second on a thread of its own. Callbacks run on that
// thread with the registration lock held, so they must only raise a flag for the main thread.
class FileWatcher {
public:
    // The file must exist; otherwise prints "File does not exist: <path>" and throws.
    static void add(std::string path, std::function<void()> callback);
    static void start();
    static void stop();

    static std::vector<WatchedFile*> files;
    static std::atomic<bool> running;
    static std::thread fileWatcher;
    static std::mutex addShaderMutex;
};
