#pragma once

#include <fstream>
#include <string>

// Reads whitespace-separated numbers from a text script with formatted stream extraction and
// tells an early end of file apart from a token that is not a number, so the owner can print
// one line naming the file, the entry and what it kept. A value that could not be read is
// left untouched.
class TokenReader {
public:
    explicit TokenReader(const std::string& path);

    bool isOpen() const;
    bool read(int& value);
    bool read(float& value);
    // After a failed read: true when the file ended (or was cut off mid-number), false when
    // the token was not a number.
    bool atEnd() const;
    // "<path>: <problem>; <kept>", the one line a reader prints before keeping what it had.
    std::string message(const std::string& problem, const std::string& kept) const;

private:
    template <typename T> bool readValue(T& value);

    std::string path;
    std::ifstream in;
};
