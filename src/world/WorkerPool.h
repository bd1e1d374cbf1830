#pragma once

#include <cstddef>

// A few threads that share out the parts of one job and return when all parts are done. Jobs
// must touch nothing but the data handed to them: no GL, no GameObject, no console. The
// threads start at the first job that has more than one part and end with the process.
class WorkerPool {
public:
    using Job = void (*)(void* context, std::size_t part);

    // Runs job(context, p) once for every p in [0, parts), on the pool and on the calling
    // thread, in no particular order; returns when every part has finished.
    static void run(std::size_t parts, Job job, void* context);

    // Threads that work on a job, the caller included.
    static std::size_t threads();
};
