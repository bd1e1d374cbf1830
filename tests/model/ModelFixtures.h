#pragma once

#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

class Shader;

// Small model and image files written by the tests, each shaped to show one behaviour.
namespace ModelFixtures {

// A strip of six vertices skinned to two bones, "Root" and its child "Tip" one unit above it.
// Vertices 0-1 follow Root only, 2-3 both bones at 0.5 each, 4-5 Tip only. The one clip turns
// Tip from no rotation at 0 s to 90 degrees about +Z at 1 s. A second, unskinned triangle hangs
// under the node "Prop", which is translated by (5, 0, 0).
// Returns the path of the .gltf file written to `dir` as `name`.
std::string writeTwoBoneGltf(const TempDir& dir, const std::string& name = "twobone.gltf");

// A chain of `boneCount` bones ("Bone0" at the root, each next one 0.1 above the last) and one
// triangle; vertex k follows bone k. The one clip turns Bone0 a quarter round +Z over 1 s.
std::string writeChainGltf(const TempDir& dir, const std::string& name, int boneCount);

// Writes an 8-bit PNG with `channels` channels, pixel bytes as given (row after row, packed).
void writePng(const TempDir& dir, const std::string& name, int width, int height, int channels,
              const std::vector<unsigned char>& pixels);

// A vertex program that passes location 0 through as the clip-space position.
extern const char* const positionOnlyVertex;

// Builds a program from the two sources (written to `dir` as fixture.vert and fixture.frag).
// Needs a current GL context.
std::unique_ptr<Shader> program(const TempDir& dir, const std::string& vertex, const std::string& fragment);

} // namespace ModelFixtures
