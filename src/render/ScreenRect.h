#pragma once

#include <glm/glm.hpp>

// A rectangle of window pixels (x, y from the bottom-left corner, as glScissor takes them).
// The lighting draws each class of pixel only over the rectangle its pixels can be in, found
// on the CPU from a box of the world that holds everything the class can show: the software
// rasteriser still visits every block of pixels a draw covers, even where no pixel passes its
// depth test.
class ScreenRect {
public:
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    // Pixels held: 0 when empty, whatever the signs of the sides.
    long long area() const { return empty() ? 0 : static_cast<long long>(width) * height; }
    // The pixels both hold (empty when they share none).
    static ScreenRect overlap(const ScreenRect& a, const ScreenRect& b);
    static ScreenRect whole(int windowWidth, int windowHeight);
    // Every pixel of a `windowWidth` x `windowHeight` window whose centre sees a point of the box
    // from `low` to `high` (a point or a side may have no thickness), through `clipFromWorld`
    // (projection * view). The part of the box behind the near plane is cut away, as the
    // rasteriser cuts a triangle, so a box around the camera still gives the part of the window
    // in front of it. Conservative by a pixel on each side, for rounding; empty when no point of
    // the box is in front of the camera within the window, the whole window when the projection
    // leaves a point of the box in front of its near plane at w <= 0.
    static ScreenRect ofBox(const glm::mat4& clipFromWorld, const glm::vec3& low, const glm::vec3& high,
                            int windowWidth, int windowHeight);
};
