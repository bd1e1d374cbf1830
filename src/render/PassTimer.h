#pragma once

#include <string>
#include <vector>

// Times the passes of a frame on the CPU and, through GL timestamp queries, on the GPU.
// Off by default: a disabled scope costs one branch, so the demo's frame stays as it is and
// only the capture tool's --profile turns it on.
class PassTimer {
public:
    struct Sample {
        std::string pass;
        double cpuMs;
        double gpuMs;
    };

    // Marks one pass for as long as it lives.
    class Scope {
    public:
        explicit Scope(const char* pass);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int index;
    };

    static void setEnabled(bool on);
    static bool enabled();
    // The passes measured since the previous call, in the order they ran. Waits for the GPU.
    static std::vector<Sample> takeFrame();
};
