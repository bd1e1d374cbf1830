#include "world/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Beyond this the steering's parallel part is as short as its serial parts; more threads
// would only wake up for nothing on a machine that renders with every core.
constexpr unsigned maxThreads = 8;

class Pool {
public:
    Pool()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::min(cores, maxThreads) - 1;
        for (unsigned i = 0; i < workers; ++i)
            threads.emplace_back([this] { work(); });
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    std::size_t size() const { return threads.size() + 1; }

    void run(std::size_t parts, WorkerPool::Job job, void* context)
    {
        unsigned long mine;
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = {job, context, parts};
            next = 0;
            unfinished = parts;
            mine = ++generation;
        }
        wake.notify_all();
        takeParts(mine);
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return unfinished == 0; });
    }

private:
    struct Task {
        WorkerPool::Job job = nullptr;
        void* context = nullptr;
        std::size_t parts = 0;
    };

    void work()
    {
        unsigned long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stopping || generation != seen; });
                if (stopping)
                    return;
                seen = generation;
            }
            takeParts(seen);
        }
    }

    // Parts are handed out one at a time, so a thread that starts late or runs slowly (the
    // machine is shared with the renderer's threads) simply takes fewer. A part is claimed
    // under the lock together with its job, so a thread that woke for an earlier job never
    // runs a part of the next one with the old job.
    void takeParts(unsigned long job)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (generation == job && next < current.parts) {
            const Task task = current;
            const std::size_t part = next++;
            lock.unlock();
            task.job(task.context, part);
            lock.lock();
            if (--unfinished == 0)
                finished.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, finished;
    std::vector<std::thread> threads;
    Task current;
    std::size_t next = 0;
    std::size_t unfinished = 0;
    unsigned long generation = 0;
    bool stopping = false;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

} // namespace

void WorkerPool::run(std::size_t parts, Job job, void* context)
{
    if (parts == 1) {
        job(context, 0);
        return;
    }
    if (parts > 1)
        pool().run(parts, job, context);
}

std::size_t WorkerPool::threads()
{
    return pool().size();
}
