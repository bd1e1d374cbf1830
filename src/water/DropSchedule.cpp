#include "water/DropSchedule.h"

#include "camera/TokenReader.h"

#include <iostream>

namespace {

const char* const keptMessage = "keeping the previous schedule";

// One line naming the entry that could not be read. Entry 1 is the count, 2 the period, then
// five per drop.
std::string describeFailure(const TokenReader& reader, int entry)
{
    const std::string at = "entry " + std::to_string(entry);
    return reader.message(reader.atEnd() ? "ends before " + at : at + " is not a number", keptMessage);
}

} // namespace

bool DropSchedule::load(const std::string& path)
{
    TokenReader reader(path);
    if (!reader.isOpen()) {
        std::cout << reader.message("cannot be opened", keptMessage) << std::endl;
        return false;
    }
    int count = 0;
    float newPeriod = 0.0f;
    if (!reader.read(count)) {
        std::cout << describeFailure(reader, 1) << std::endl;
        return false;
    }
    if (!reader.read(newPeriod)) {
        std::cout << describeFailure(reader, 2) << std::endl;
        return false;
    }
    // The cycle wraps with fmodf by the period: 0 would make the clock NaN, a negative one
    // would wrap on every step.
    if (!(newPeriod > 0.0f)) {
        std::cout << reader.message("the period (entry 2) is not above 0", keptMessage) << std::endl;
        return false;
    }
    std::vector<Drop> newDrops;
    for (int i = 0; i < count; ++i) {
        Drop drop;
        float* fields[] = {&drop.time, &drop.center.x, &drop.center.y, &drop.radius, &drop.strength};
        for (int f = 0; f < 5; ++f) {
            if (!reader.read(*fields[f])) {
                std::cout << describeFailure(reader, 3 + 5 * i + f) << std::endl;
                return false;
            }
        }
        newDrops.push_back(drop);
    }
    // The running cycle keeps its clock and its place in the list.
    drops = std::move(newDrops);
    period = newPeriod;
    return true;
}
