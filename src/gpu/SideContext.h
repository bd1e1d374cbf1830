#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

struct GLFWwindow;
typedef struct __GLsync* GLsync;

// A thread with a GL context of its own that shares the objects of the context that made it,
// for GL work that can run beside the caller's. Without a GPU the driver runs a compute dispatch
// on the calling thread's behalf and returns only when it is done, while the rasteriser threads
// sit idle unless draws were queued before it: dispatched here instead, the compute work runs
// while the caller goes on queueing draws and the rasteriser works through them.
//
// Objects that contexts do not share (framebuffers, vertex arrays, queries) must be made by the
// job itself, in this context, and kept for its later jobs.
class SideContext {
public:
    // Needs the GLFW window whose context is current, on the thread that made it (GLFW makes
    // windows on the main thread only). Throws std::runtime_error when no shared context can be
    // made.
    SideContext();
    SideContext(const SideContext&) = delete;
    SideContext& operator=(const SideContext&) = delete;
    // Waits for the job in progress, then ends the thread; on the thread that made it.
    ~SideContext();

    // Runs `job` on the thread, once everything the caller has issued so far is done on the GPU
    // (a job reads what the caller drew). Finishes the job started before, if it was not.
    void start(std::function<void()> job);
    // Waits for the job started last and for the GPU work it issued. What it wrote is then the
    // caller's to read, once the caller binds it again. An exception the job threw is thrown
    // here. Does nothing when no job was started since the last call.
    void finish();

private:
    void run();

    GLFWwindow* window = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;
    bool pending = false;   // a job waits for the thread to take it
    bool running = false;   // a job is started and not yet finished by the thread
    bool stopping = false;
    GLsync ready = nullptr; // the caller's work the job waits for
    GLsync done = nullptr;  // the job's own work
    std::exception_ptr failure;
    std::thread thread;
};
