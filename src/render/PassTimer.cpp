/*
 * Brackets a pass with two GPU timestamps and two CPU clock readings, held in one shared list
 * until takeFrame turns them into milliseconds and empties it. A live scope finds its entry by
 * index, so takeFrame must run only once the open scopes have ended.
 */
#include "render/PassTimer.h"

#include <GL/glew.h>

#include <chrono>

namespace {

struct Pending {
    const char* pass;
    std::chrono::steady_clock::time_point cpuBegin;
    std::chrono::steady_clock::time_point cpuEnd;
    GLuint queries[2];
};

bool on = false;
std::vector<Pending> pending;

} // namespace

PassTimer::Scope::Scope(const char* pass)
    : index(-1)
{
    if (!on)
        return;
    Pending entry{pass, std::chrono::steady_clock::now(), {}, {0, 0}};
    glGenQueries(2, entry.queries);
    // Timestamps rather than GL_TIME_ELAPSED: elapsed-time queries cannot nest or overlap.
    glQueryCounter(entry.queries[0], GL_TIMESTAMP);
    pending.push_back(entry);
    // An index stays valid when a nested scope's push_back moves the list's storage; a pointer
    // would not.
    index = static_cast<int>(pending.size()) - 1;
}

PassTimer::Scope::~Scope()
{
    if (index < 0)
        return;
    glQueryCounter(pending[index].queries[1], GL_TIMESTAMP);
    pending[index].cpuEnd = std::chrono::steady_clock::now();
}

void PassTimer::setEnabled(bool enable)
{
    on = enable;
}

bool PassTimer::enabled()
{
    return on;
}

std::vector<PassTimer::Sample> PassTimer::takeFrame()
{
    std::vector<Sample> frame;
    for (Pending& entry : pending) {
        GLuint64 begin = 0;
        GLuint64 end = 0;
        glGetQueryObjectui64v(entry.queries[0], GL_QUERY_RESULT, &begin);
        glGetQueryObjectui64v(entry.queries[1], GL_QUERY_RESULT, &end);
        glDeleteQueries(2, entry.queries);
        const double cpu = std::chrono::duration<double, std::milli>(entry.cpuEnd - entry.cpuBegin).count();
        // Timestamps are in nanoseconds: a difference of 2,500,000 becomes 2.5 ms.
        frame.push_back({entry.pass, cpu, static_cast<double>(end - begin) / 1.0e6});
    }
    pending.clear();
    return frame;
}
