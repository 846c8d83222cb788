// Lens flare geometry: sources in and out of view, behind the camera, the
// window pixel, the occlusion decision by colour and depth, edge fading.
#include <gtest/gtest.h>
#include <string.h>

#include "terrain/track.h"
#include "view/flare.h"

namespace {

const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float EYE[3] = {10, 5, 10};

flare_source source(int kind, float x, float y, float z)
{
    flare_source s;
    memset(&s, 0, sizeof s);
    s.kind = kind;
    s.pos[0] = x, s.pos[1] = y, s.pos[2] = z;
    return s;
}

// Depth-buffer value of a linear depth (the inverse of flare_linear_depth).
float buffer_depth(float linear)
{
    float eye = linear / 0.00020001f + 0.25f;
    return (5000 - 1250 / eye) / 4999.75f;
}

} // namespace

TEST(Flare, SourcesInViewAndTheirScreenPoints)
{
    struct {
        int kind;
        float pos[3];
        int in_view;
        float sx, sy;
    } cases[] = {
        {1, {0, 0, -1}, 1, 0, 0}, // sun straight ahead
        {1, {0.5f, 0.25f, -1}, 1, 0.5f, 0.25f},
        {1, {0, 0.2f, 1}, 0, 0, 0}, // sun behind the camera
        {1, {0, 0, 0}, 0, 0, 0},    // at the camera plane
        {1, {2, 0, -1}, 0, 0, 0},   // beyond the right edge
        {0, {10, 5, 0}, 1, 0, 0},   // a point 10 ft ahead
        {0, {15, 5, 0}, 1, 0.5f, 0},
        {0, {10, 5, 20}, 0, 0, 0}, // behind
    };
    for (auto &c : cases) {
        flare_source s = source(c.kind, c.pos[0], c.pos[1], c.pos[2]);
        float sx = 9, sy = 9, z = 9;
        ASSERT_EQ(flare_screen_point(&s, EYE, IDENTITY, 1.0f, 0.75f, &sx, &sy, &z), c.in_view)
            << c.pos[0];
        if (!c.in_view)
            continue;
        EXPECT_NEAR(sx, c.sx, 1e-5f);
        EXPECT_NEAR(sy, c.sy, 1e-5f);
        EXPECT_LT(z, 0);
    }
}

TEST(Flare, PixelOcclusionAndEdgeFade)
{
    int px, py;
    ASSERT_EQ(flare_pixel(0, 0, 1, 0.75f, 640, 480, &px, &py), 1);
    EXPECT_EQ(px, 320);
    EXPECT_EQ(py, 240);
    EXPECT_EQ(flare_pixel(1, 0.75f, 1, 0.75f, 640, 480, &px, &py), 0)
        << "the far corner is outside";

    const unsigned char white[3] = {255, 255, 255}, grey[3] = {224, 224, 223};
    struct {
        int kind;
        float z;
        const unsigned char *rgb;
        float linear;
        int shown;
    } cases[] = {
        {1, -1, white, 0.58f, 1},   // the sky's depth
        {1, -1, white, 0.2f, 0},    // a near hill in front of the sun
        {1, -1, grey, 0.58f, 0},    // not bright
        {0, -1000, white, 0.3f, 1}, // nothing nearer than the point
        {0, -1000, white, 0.1f, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(flare_unhidden(c.kind, c.z, c.rgb, buffer_depth(c.linear)), c.shown) << c.linear;

    float tx = 1, ty = 0.75f, k = ty / 32;
    struct {
        float sx, sy, intensity;
    } edges[] = {
        {-tx, 0, 0}, {-tx + k, 0, 1}, {-tx + k / 2, 0, 0.5f},
        {0, ty, 0},  {0, 0, 1},       {tx - k / 4, 0, 0.25f},
    };
    for (auto &e : edges)
        EXPECT_NEAR(flare_edge_intensity(e.sx, e.sy, tx, ty), e.intensity, 1e-4f) << e.sx;
}
