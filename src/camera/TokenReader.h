#pragma once

#include <sstream>
#include <string>

// Reads whitespace-separated numbers from a text script with formatted stream extraction and
// tells an early end of file apart from a token that is not a number, so the owner can print
// one line naming the file, the entry and what it kept. A value that could not be read is
// left untouched. The file is read whole through TextFile first, so a FIFO, a device or a
// huge file put in place of a script is refused instead of blocking the frame.
class TokenReader {
public:
    explicit TokenReader(const std::string& path);

    bool isOpen() const;
    // Why the file could not be read, e.g. "is not a regular file"; empty when it was.
    const std::string& openProblem() const;
    bool read(int& value);
    bool read(float& value);
    // After a failed read: true when the file ended (or was cut off mid-number), false when
    // the token was not a number.
    bool atEnd() const;
    // "<path>: <problem>; <kept>", the one line a reader prints before keeping what it had.
    std::string message(const std::string& problem, const std::string& kept) const;

    // Empty when low <= value <= high, otherwise "<what> is <value>, above the limit of <high>"
    // (or below the limit of <low>): the problem a script's reader reports for a number the
    // program cannot serve.
    static std::string outOfRange(const std::string& what, double value, double low, double high);

private:
    template <typename T> bool readValue(T& value);

    std::string path;
    std::string problem;
    std::istringstream in;
};
