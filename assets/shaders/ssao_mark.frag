#version 450 core
// First step of the occlusion, at half the window's size, where each pixel stands for the 2 x 2
// window pixels under it and takes the first of them: a depth that marks the pixels showing
// geometry (0) and those that do not (1). The occlusion and its blur are drawn against it, so
// that pixels of open sky and water are never shaded.
uniform sampler2D gPosition;
uniform vec2 screenSize;

void main()
{
    ivec2 full = min(ivec2(gl_FragCoord.xy) * 2, ivec2(screenSize) - 1);
    gl_FragDepth = texelFetch(gPosition, full, 0).w > 0.5 ? 0.0 : 1.0;
}
