#include "render/ScreenRect.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int width = 320;
constexpr int height = 180;

glm::mat4 clipFrom(glm::vec3 eye, glm::vec3 target)
{
    return glm::perspective(glm::radians(45.0f), float(width) / float(height), 0.1f, 100.0f) *
           glm::lookAt(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
}

// The pixel whose centre is nearest where `p` projects, when it lands in front of the near
// plane and inside the window.
bool pixelOf(const glm::mat4& clip, glm::vec3 p, glm::ivec2& pixel)
{
    const glm::vec4 c = clip * glm::vec4(p, 1.0f);
    if (c.z < -c.w || c.w <= 0.0f)
        return false;
    const glm::vec2 at = (glm::vec2(c) / c.w * 0.5f + 0.5f) * glm::vec2(width, height);
    pixel = glm::ivec2(glm::floor(at));
    return pixel.x >= 0 && pixel.y >= 0 && pixel.x < width && pixel.y < height;
}

struct BoxCase {
    const char* name;
    glm::vec3 eye;
    glm::vec3 target;
    glm::vec3 low;
    glm::vec3 high;
    enum { empty, partial, whole } expected;
};

} // namespace

TEST(ScreenRect, HoldsEveryPixelThatSeesTheBoxAndNoMoreThanItMust)
{
    const BoxCase cases[] = {
        {"in front", {0, 0, 10}, {0, 0, 0}, {-1, -1, -1}, {1, 1, 1}, BoxCase::partial},
        {"behind", {0, 0, 10}, {0, 0, 20}, {-1, -1, -1}, {1, 1, 1}, BoxCase::empty},
        {"beside, out of view", {0, 0, 10}, {0, 0, 0}, {30, -1, -1}, {32, 1, 1}, BoxCase::empty},
        {"around the eye", {0, 0, 0}, {0, 0, -1}, {-5, -5, -5}, {5, 5, 5}, BoxCase::whole},
        // The pool's open top seen from under it: most of its corners are behind the eye.
        {"a square above, corners behind", {0, 4, -12}, {0, 4.4f, -11}, {-15, 15, -15}, {15, 15, 15},
         BoxCase::partial},
        {"a square above, looking down", {0, 4, -12}, {0, 3, -11}, {-15, 15, -15}, {15, 15, 15}, BoxCase::empty},
        // Cut by the near plane: only what lies in front of it shows, low in the window.
        {"a slab below the eye, reaching past it", {0, 0, 0}, {0, 0, -1}, {-50, -3, -50}, {50, -2, 50},
         BoxCase::partial},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::mat4 clip = clipFrom(c.eye, c.target);
        const ScreenRect rect = ScreenRect::ofBox(clip, c.low, c.high, width, height);
        const bool whole = rect.x == 0 && rect.y == 0 && rect.width == width && rect.height == height;
        EXPECT_EQ(c.expected == BoxCase::empty, rect.empty());
        EXPECT_EQ(c.expected == BoxCase::whole, whole);
        // Points inside the box and on its faces, where thin slabs and squares keep theirs.
        int seen = 0;
        for (int i = 0; i < 20000; ++i) {
            glm::vec3 t(unit(random), unit(random), unit(random));
            t[i % 3] = std::round(t[i % 3]);
            glm::ivec2 pixel;
            if (!pixelOf(clip, c.low + (c.high - c.low) * t, pixel))
                continue;
            ++seen;
            EXPECT_TRUE(pixel.x >= rect.x && pixel.x < rect.x + rect.width && pixel.y >= rect.y &&
                        pixel.y < rect.y + rect.height)
                << "pixel " << pixel.x << ", " << pixel.y << " outside " << rect.x << ", " << rect.y << " + "
                << rect.width << " x " << rect.height;
        }
        EXPECT_EQ(c.expected == BoxCase::empty, seen == 0);
    }
}

TEST(ScreenRect, AnAffineViewIsBoundedAsSeenAndOneThatCannotDivideGivesTheWholeWindow)
{
    // An orthographic view keeps w at 1: nothing is behind the eye, and the box is bounded as seen.
    const glm::mat4 ortho = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, -10.0f, 10.0f);
    const ScreenRect square = ScreenRect::ofBox(ortho, {-5, -5, -1}, {5, 5, 1}, 200, 200);
    EXPECT_EQ(49, square.x);
    EXPECT_EQ(102, square.width);
    // A matrix that leaves w = 0 in front of its near plane cannot be projected through.
    glm::mat4 flat(1.0f);
    flat[3][3] = 0.0f;
    flat[2][2] = 0.0f;
    flat[3][2] = 1.0f;
    const ScreenRect any = ScreenRect::ofBox(flat, {-1, -1, -1}, {1, 1, 1}, 200, 200);
    EXPECT_EQ(200, any.width);
    EXPECT_EQ(200, any.height);
}

TEST(ScreenRect, OverlapHoldsThePixelsBothHold)
{
    struct Case {
        const char* name;
        ScreenRect a, b;
        long long area;
    } cases[] = {
        {"crossing", {0, 0, 10, 10}, {5, 6, 10, 10}, 5 * 4},
        {"one inside the other", {0, 0, 100, 50}, {20, 10, 5, 5}, 25},
        {"side by side", {0, 0, 10, 10}, {10, 0, 10, 10}, 0},
        {"far apart", {0, 0, 10, 10}, {50, 60, 10, 10}, 0},
        {"one empty", {0, 0, 10, 10}, {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenRect::overlap(c.a, c.b).area(), c.area) << c.name;
        EXPECT_EQ(ScreenRect::overlap(c.b, c.a).area(), c.area) << c.name << ", the other way round";
    }
}
