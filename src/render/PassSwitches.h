#pragma once

// Passes of the frame that can be turned off to see what each adds. A pass that is off is not
// run, and the lighting pass reads a one-texel stand-in that means "no effect" instead of its
// result: no occlusion, nothing in the directional or the point light's shadow, flat water.
// All on at start-up, when the stand-ins do not exist and the frame is untouched.
class PassSwitches {
public:
    static bool ssao;
    static bool pointShadow;
    static bool directionalShadow;
    static bool caustics;

    // The texture the lighting pass binds for `sampler` (its uniform name): `texture` itself
    // unless that input's pass is off. Creates the stand-ins on first need.
    static unsigned int lightingInput(const char* sampler, unsigned int texture);
    static void free();
};
