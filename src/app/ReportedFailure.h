#pragma once

#include <stdexcept>

// A start-up failure whose one line the thrower has already printed (a missing watched file,
// no display, a program that does not build): `main` ends the program without a second line.
// Every other exception that reaches `main` is printed there.
class ReportedFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
