#include "camera/TokenReader.h"

#include "app/TextFile.h"

#include <cmath>

namespace {

// Whole numbers as they were written (2147483647, not 2.14748e+09); others as the stream does.
std::string number(double value)
{
    std::ostringstream text;
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15)
        text << static_cast<long long>(value);
    else
        text << value;
    return text.str();
}

} // namespace

TokenReader::TokenReader(const std::string& path) : path(path)
{
    std::string text;
    if (TextFile::read(path, text, problem))
        in.str(std::move(text));
}

bool TokenReader::isOpen() const
{
    return problem.empty();
}

const std::string& TokenReader::openProblem() const
{
    return problem;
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

std::string TokenReader::outOfRange(const std::string& what, double value, double low, double high)
{
    if (value > high)
        return what + " is " + number(value) + ", above the limit of " + number(high);
    if (value < low)
        return what + " is " + number(value) + ", below the limit of " + number(low);
    if (std::isnan(value))
        return what + " is not a number";
    return "";
}
