#include "water/DropSchedule.h"

#include "camera/TokenReader.h"

#include <climits>
#include <iostream>

namespace {

const char* const keptMessage = "keeping the previous schedule";

// One line naming the entry that could not be read. Entry 1 is the count, 2 the period, then
// five per drop.
std::string describeFailure(const TokenReader& reader, int entry)
{
    const std::string at = "entry " + std::to_string(entry);
    return reader.atEnd() ? "ends before " + at : at + " is not a number";
}

} // namespace

bool DropSchedule::load(const std::string& path)
{
    TokenReader reader(path);
    auto refuse = [&reader](const std::string& problem) {
        std::cout << reader.message(problem, keptMessage) << std::endl;
        return false;
    };
    if (!reader.isOpen())
        return refuse(reader.openProblem());
    int count = 0;
    float newPeriod = 0.0f;
    if (!reader.read(count))
        return refuse(describeFailure(reader, 1));
    if (!reader.read(newPeriod))
        return refuse(describeFailure(reader, 2));
    // The cycle wraps with fmodf by the period: 0 would make the clock NaN, a negative one
    // would wrap on every step.
    if (!(newPeriod > 0.0f))
        return refuse("the period (entry 2) is not above 0");
    // A count of 0 or less is a schedule without drops.
    std::string problem = TokenReader::outOfRange("the drop count (entry 1)", count, INT_MIN, maxDrops);
    if (problem.empty())
        problem = TokenReader::outOfRange("the period (entry 2)", newPeriod, 0, maxPeriod);
    if (!problem.empty())
        return refuse(problem);

    std::vector<Drop> newDrops;
    for (int i = 0; i < count; ++i) {
        Drop drop;
        float* fields[] = {&drop.time, &drop.center.x, &drop.center.y, &drop.radius, &drop.strength};
        for (int f = 0; f < 5; ++f)
            if (!reader.read(*fields[f]))
                return refuse(describeFailure(reader, 3 + 5 * i + f));
        const std::string name = "drop " + std::to_string(i + 1);
        problem = TokenReader::outOfRange(name + ": the radius (entry " + std::to_string(6 + 5 * i) + ")",
                                          drop.radius, 0, maxRadius);
        if (problem.empty())
            problem = TokenReader::outOfRange(name + ": the strength (entry " + std::to_string(7 + 5 * i) + ")",
                                              drop.strength, -maxStrength, maxStrength);
        if (!problem.empty())
            return refuse(problem);
        newDrops.push_back(drop);
    }
    // The running cycle keeps its clock and its place in the list.
    drops = std::move(newDrops);
    period = newPeriod;
    return true;
}
