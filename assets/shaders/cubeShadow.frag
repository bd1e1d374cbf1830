#version 450 core
// The cube keeps each face's own window depth, written by the rasteriser: with no depth written
// here, fragments are tested before this (empty) stage runs. The lighting program turns a
// point's distance into the same face depth to compare (common/scene_lighting.glsl).
void main()
{
}
