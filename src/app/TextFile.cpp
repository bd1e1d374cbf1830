#include "app/TextFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string sizeLimit(std::uintmax_t maxBytes)
{
    return maxBytes >= (1u << 20) ? std::to_string(maxBytes >> 20) + " MB" : std::to_string(maxBytes) + " bytes";
}

// The reason a stat result cannot be read, or an empty string when it can.
std::string refusal(const struct stat& info, std::uintmax_t maxBytes)
{
    if (S_ISDIR(info.st_mode))
        return "is a directory";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file";
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return "is larger than " + sizeLimit(maxBytes);
    return {};
}

} // namespace

bool TextFile::read(const std::string& path, std::string& text, std::string& problem, std::uintmax_t maxBytes)
{
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one forever. It has no
    // effect on a regular file, which is all that is read below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
        ::close(fd);
        return false;
    }
    problem = refusal(info, maxBytes);
    if (!problem.empty()) {
        ::close(fd);
        return false;
    }
    // The file may grow while it is read (an editor still writing): never past the limit.
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            problem = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > maxBytes) {
            problem = "is larger than " + sizeLimit(maxBytes);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    text = std::move(contents);
    return true;
}

bool TextFile::check(const std::string& path, std::string& problem, std::uintmax_t maxBytes)
{
    // stat, not lstat: a link to a regular file is as good as the file.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    problem = refusal(info, maxBytes);
    return problem.empty();
}
