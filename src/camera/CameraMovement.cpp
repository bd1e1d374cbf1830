#include "camera/CameraMovement.h"

#include "camera/TokenReader.h"

#include <climits>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char* const pathFile = "assets/camera.txt";

struct LoadedPath {
    std::vector<Curve> curves;
    std::vector<float> durations;
    float totalDuration = 0;
};

std::string seconds(float value)
{
    std::ostringstream text;
    text << value << " s";
    return text.str();
}

std::string curveName(std::size_t index)
{
    return "curve " + std::to_string(index + 1);
}

// Reads one curve: point count, duration, then five numbers per point. Returns the problem,
// or an empty string when the curve was read completely.
std::string readCurve(TokenReader& reader, std::size_t index, LoadedPath& path)
{
    const std::string name = curveName(index);
    int count = 0;
    float duration = 0;
    if (!reader.read(count))
        return name + (reader.atEnd() ? " is missing" : ": the point count is not a number");
    if (!reader.read(duration))
        return name + (reader.atEnd() ? " ends early (expected a duration)" : ": the duration is not a number");
    // A count below 1 is a curve without points, which checkPath judges by its duration.
    std::string problem =
        TokenReader::outOfRange(name + ": the point count", count, INT_MIN, CameraMovement::maxCurvePoints);
    if (problem.empty())
        problem = TokenReader::outOfRange(name + ": the duration", duration, 0, CameraMovement::maxDuration);
    if (!problem.empty())
        return problem;

    Curve curve;
    for (int p = 0; p < count; ++p) {
        CameraPos point{};
        if (!reader.read(point.position.x) || !reader.read(point.position.y) || !reader.read(point.position.z) ||
            !reader.read(point.yaw) || !reader.read(point.pitch)) {
            if (reader.atEnd())
                return name + " ends early (expected " + std::to_string(count) + " points)";
            return name + ", point " + std::to_string(p + 1) + " is not a number";
        }
        curve.points.push_back(point);
    }
    path.curves.push_back(std::move(curve));
    path.durations.push_back(duration);
    path.totalDuration += duration;
    return "";
}

// What makes a read path unusable: no loop length, or a curve that can be flown but has
// nothing to fly through.
std::string checkPath(const LoadedPath& path)
{
    if (!std::isfinite(path.totalDuration) || path.totalDuration <= 0)
        return "the durations add up to " + seconds(path.totalDuration) + ", not a positive length";
    for (std::size_t i = 0; i < path.curves.size(); ++i)
        if (path.durations[i] > 0 && path.curves[i].points.empty())
            return curveName(i) + " lasts " + seconds(path.durations[i]) + " but has no points";
    return "";
}

std::string readPath(TokenReader& reader, LoadedPath& path)
{
    if (!reader.isOpen())
        return reader.openProblem();
    int curveCount = 0;
    if (!reader.read(curveCount))
        return reader.atEnd() ? "is empty" : "the curve count is not a number";
    if (curveCount < 1)
        return "holds no curves";
    if (std::string problem = TokenReader::outOfRange("the curve count", curveCount, 1, CameraMovement::maxCurves);
        !problem.empty())
        return problem;
    for (int i = 0; i < curveCount; ++i) {
        std::string problem = readCurve(reader, static_cast<std::size_t>(i), path);
        if (!problem.empty())
            return problem;
    }
    return checkPath(path);
}

} // namespace

bool CameraMovement::reload()
{
    TokenReader reader(pathFile);
    LoadedPath path;
    const std::string problem = readPath(reader, path);
    if (!problem.empty()) {
        // A half-written file is common while an editor saves: keep flying what we had.
        const char* kept = curves.empty() ? "holding the camera still" : "keeping the previous path";
        std::cout << reader.message(problem, kept) << std::endl;
        return false;
    }
    curves = std::move(path.curves);
    durations = std::move(path.durations);
    totalDuration = path.totalDuration;
    return true;
}

bool CameraMovement::poseAt(float pathTime, CameraPos& pose) const
{
    if (curves.empty())
        return false;
    const float tau = std::fmod(pathTime, totalDuration);
    float start = 0;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        // Strictly greater: a time on a boundary belongs to the later curve, at its start, and
        // a curve of no duration is never chosen.
        if (start + durations[i] > tau) {
            const std::vector<CameraPos>& points = curves[i].points;
            if (points.size() == 1)
                pose = points.front();
            else
                pose = Curve::casteljau((tau - start) / durations[i], points);
            return true;
        }
        start += durations[i];
    }
    return false;
}
