/*
 * Turns the capture tool's command line into a CaptureOptions and later answers, frame by frame,
 * whether an image is to be written. The arguments are read once from left to right, and the small
 * parsers in the unnamed namespace store straight into the caller's options while they check. A
 * refused argument therefore leaves earlier settings, and sometimes part of its own value, in
 * place, so the options are fit for use only after parse returns true.
 */
#include "CaptureOptions.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace {

bool toFloat(const std::string& text, float& value)
{
    std::istringstream in(text);
    in >> value;
    // fail() has to be read before peek(), because peeking a stream that already hit the end can
    // set the fail bit itself. "1.5" passes, while "1.5x" leaves an x behind and is refused.
    return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

bool toInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that doesn't fit, so "12px" ends with ptr on the p
    // and fails. Overflow sets ec, and a leading space or plus sign is refused too.
    return ec == std::errc() && ptr == end;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // getline yields an empty part between two separators but none after a trailing one: "3,,5"
    // gives three parts, "3,5," gives two, and empty text gives none.
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

bool parseSize(const std::string& text, CaptureOptions& options)
{
    auto parts = split(text, 'x');
    // The count is tested first, so the indexing never runs past the parts.
    return parts.size() == 2 && toInt(parts[0], options.width) && toInt(parts[1], options.height)
        && options.width > 0 && options.height > 0;
}

bool parseNumbers(const std::string& text, std::set<int>& frames)
{
    for (const std::string& item : split(text, ',')) {
        int frame = 0;
        if (!toInt(item, frame) || frame < 0)
            return false;
        // The set drops duplicates, and repeating the option adds to it: "3,5" and then "5,8"
        // leaves 3, 5 and 8.
        frames.insert(frame);
    }
    return !frames.empty();
}

bool parseFrameList(const std::string& text, CaptureOptions& options)
{
    if (text == "all") {
        options.writeAll = true;
        return true;
    }
    return parseNumbers(text, options.writeFrames);
}

bool parseCamera(const std::string& text, CaptureOptions& options)
{
    // rfind with position 0 is a starts-with test; substr(5) then skips the prefix, which is five
    // characters long in both forms.
    if (text.rfind("path:", 0) == 0) {
        options.freeCamera = false;
        return toFloat(text.substr(5), options.pathTime);
    }
    if (text.rfind("free:", 0) == 0) {
        auto parts = split(text.substr(5), ',');
        options.freeCamera = true;
        // "free:1,2,3,90,-10" gives position (1, 2, 3), yaw 90 and pitch -10.
        return parts.size() == 5 && toFloat(parts[0], options.position.x) && toFloat(parts[1], options.position.y)
            && toFloat(parts[2], options.position.z) && toFloat(parts[3], options.yaw)
            && toFloat(parts[4], options.pitch);
    }
    return false;
}

} // namespace

bool CaptureOptions::parse(int argc, char** argv, CaptureOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--profile") {
            options.profile = true;
            continue;
        }
        if (arg == "--gl-debug") {
            options.glDebug = true;
            continue;
        }
        if (arg == "--panel") {
            options.panel = true;
            continue;
        }
        // The flags without a value were handled above, so whatever gets here needs a following
        // argument. An unknown option in last place also ends here, hence the double wording.
        if (i + 1 >= argc) {
            error = "corvanel-capture: " + arg + " needs a value (or is unknown)";
            return false;
        }
        // The next argument is taken whatever it looks like, and ++i keeps the loop from reading
        // it again as an option.
        const std::string value = argv[++i];
        bool ok = false;
        if (arg == "--size")
            ok = parseSize(value, options);
        else if (arg == "--frames")
            ok = toInt(value, options.frames) && options.frames > 0;
        else if (arg == "--frame-time")
            ok = toFloat(value, options.frameTime) && options.frameTime >= 0;
        else if (arg == "--write")
            ok = parseFrameList(value, options);
        else if (arg == "--out")
            ok = !(options.outDir = value).empty();
        else if (arg == "--camera")
            ok = parseCamera(value, options);
        else if (arg == "--view")
            ok = BufferView::parse(value, options.view);
        else if (arg == "--wireframe")
            ok = parseNumbers(value, options.wireframeFrames);
        else {
            error = "corvanel-capture: unknown option " + arg;
            return false;
        }
        if (!ok) {
            error = "corvanel-capture: bad value for " + arg + ": '" + value + "'";
            return false;
        }
    }
    return true;
}

bool CaptureOptions::writes(int frame) const
{
    if (writeAll)
        return true;
    // Comparing here rather than while parsing lets --frames come before or after --write. With 30
    // frames and no list, only frame 29 is written.
    if (writeFrames.empty())
        return frame == frames - 1;
    return writeFrames.count(frame) != 0;
}

// The defaults in this text are typed by hand and must be kept in step with the member
// initialisers of CaptureOptions.
const char* CaptureOptions::usage()
{
    return "usage: corvanel-capture [options]   (run from the folder that holds assets/)\n"
           "  --size WxH            framebuffer size (default 640x360)\n"
           "  --frames N            frames to render (default 30)\n"
           "  --frame-time S        fixed frame time in seconds (default 1/60)\n"
           "  --write LIST          frames to write as PNG: 0-based numbers separated by commas, or all\n"
           "                        (default: the last frame)\n"
           "  --out DIR             output folder (default capture/), files frame-NNNN.png\n"
           "  --camera path:T       fly the camera path from path time T seconds (default path:0)\n"
           "  --camera free:x,y,z,yaw,pitch   hold a free-look pose (degrees)\n"
           "  --wireframe LIST      frames drawn as with F1 pressed: 0-based numbers separated by commas\n"
           "  --profile             print GPU and CPU time per pass (median and max over the frames\n"
           "                        after the first) and the whole frame time\n"
           "  --gl-debug            report GL debug messages as they happen; exit with status 3 if\n"
           "                        any of them was an error\n"
           "  --panel               draw the panel (F2) open; its pass times are the panel's own\n"
           "                        measurements, so they differ from run to run\n"
           "  --view NAME           show one buffer instead of the final image: final, position,\n"
           "                        normal, albedo, water-position, water-normal, water-albedo,\n"
           "                        environment, ssao, ssao-blur, caustics, sky, shadow-cube\n";
}
