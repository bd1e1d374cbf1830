#include "camera/TokenReader.h"

TokenReader::TokenReader(const std::string& path) : path(path), in(path) {}

bool TokenReader::isOpen() const
{
    return in.is_open();
}

template <typename T> bool TokenReader::readValue(T& value)
{
    // Extraction writes 0 or the type's limit into its target on failure; read into a copy
    // so that the caller's value stays defined and unchanged.
    T token{};
    if (!(in >> token))
        return false;
    value = token;
    return true;
}

bool TokenReader::read(int& value)
{
    return readValue(value);
}

bool TokenReader::read(float& value)
{
    return readValue(value);
}

bool TokenReader::atEnd() const
{
    return in.eof();
}

std::string TokenReader::message(const std::string& problem, const std::string& kept) const
{
    return path + ": " + problem + "; " + kept;
}
