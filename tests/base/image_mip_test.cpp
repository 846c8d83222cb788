// Pyramid layout and the halving filters.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "base/image.h"

// Checks where each level of a pyramid lies in its one buffer and how a level is halved into the
// next. Levels follow each other without gaps, largest first, so the tests look for halved pixels
// right behind their source. The expected bytes come from integer arithmetic that rounds down.
TEST(ImageMip, LayoutOfOddSizes)
{
    // Each side halves rounding down but stays at least 1: 5 x 3 gives 2 x 1, then 1 x 1, so 15 +
    // 2 + 1 pixels in three levels.
    struct {
        int w, h, channels;
        size_t bytes;
        int levels;
    } cases[] = {
        {5, 3, 3, (15 + 2 + 1) * 3, 3},
        {1, 1, 4, 4, 1},
        {64, 16, 4, (1024 + 256 + 64 + 16 + 4 + 2 + 1) * 4, 7},
        {1, 8, 3, (8 + 4 + 2 + 1) * 3, 4},
    };
    for (auto &c : cases) {
        EXPECT_EQ(img_mip_bytes(c.w, c.h, c.channels), c.bytes) << c.w << "x" << c.h;
        EXPECT_EQ(img_mip_count(c.w, c.h), c.levels);
    }
    unsigned char buf[64];
    int lw, lh;
    EXPECT_EQ(img_mip_level(buf, 5, 3, 3, 1, &lw, &lh), buf + 45);
    EXPECT_EQ(lw, 2);
    EXPECT_EQ(lh, 1);
    // The levels are 0 to 2; asking for level 3 gives null.
    EXPECT_EQ(img_mip_level(buf, 5, 3, 3, 3, &lw, &lh), nullptr);
}

TEST(ImageMip, AlphaWeightedHalving)
{
    // Colour is weighted by alpha, so invisible texels do not tint the result; alpha is the mean,
    // 255 / 4 = 63, or the largest with IMG_MIP_MAX_ALPHA.
    struct {
        unsigned char in[4][4];
        int options;
        unsigned char out[4];
    } cases[] = {
        // one opaque red texel among transparent ones keeps its colour
        {{{255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 0}, {9, 9, 9, 0}}, 0, {255, 0, 0, 63}},
        {{{255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 0}, {9, 9, 9, 0}},
         IMG_MIP_MAX_ALPHA,
         {255, 0, 0, 255}},
        // all opaque: the plain mean
        {{{10, 20, 30, 255}, {20, 30, 40, 255}, {30, 40, 50, 255}, {41, 51, 61, 255}},
         0,
         {25, 35, 45, 255}},
        // all transparent: the plain mean too
        {{{8, 0, 0, 0}, {0, 8, 0, 0}, {0, 0, 8, 0}, {4, 4, 4, 0}}, 0, {3, 3, 3, 0}},
        // weighted: (200 * 100 + 0 * 50) / 150
        {{{200, 0, 0, 100}, {0, 0, 0, 50}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0, {133, 0, 0, 37}},
    };
    for (auto &c : cases) {
        unsigned char level[5 * 4];
        // 2 x 2 block: rows (0, 1) and (2, 3)
        memcpy(level, c.in, 16);
        img_mip_halve(level, 2, 2, 4, c.options);
        EXPECT_EQ(0, memcmp(level + 16, c.out, 4)) << (int)level[16] << " " << (int)level[17] << " "
                                                   << (int)level[18] << " " << (int)level[19];
    }
}

TEST(ImageMip, RgbAndLineHalving)
{
    // 4 x 1 RGB line: pairs averaged, sum >> 1
    unsigned char line[(4 + 2 + 1) * 3] = {0, 10, 255, 1, 11, 254, 100, 0, 0, 201, 0, 0};
    img_mip_build_rgb(line, 4, 1);
    // The last level is made from the halved one, not from the source: (0 + 150) >> 1 = 75.
    const unsigned char want[] = {0, 10, 254, 150, 0, 0, 75, 5, 127};
    EXPECT_EQ(0, memcmp(line + 12, want, sizeof want));

    // RGBA line of 3: the odd last pixel is dropped
    unsigned char rgba[(3 + 1) * 4] = {255, 0, 0, 255, 0, 0, 0, 0, 7, 7, 7, 7};
    img_mip_halve_row(rgba, 3, 0);
    const unsigned char w2[] = {255, 0, 0, 127};
    EXPECT_EQ(0, memcmp(rgba + 12, w2, 4));
}

TEST(ImageMip, WidenKeepsEveryLevel)
{
    unsigned char rgb[(2 + 1) * 3] = {10, 20, 30, 40, 50, 60, 0, 0, 0};
    img_mip_build_rgb(rgb, 2, 1);
    // The widened pyramid is a buffer of its own, freed apart from the source.
    mip_pyramid *rgba = img_mip_widen_rgba(rgb, 2, 1);
    const unsigned char want[] = {10, 20, 30, 255, 40, 50, 60, 255, 25, 35, 45, 255};
    EXPECT_EQ(0, memcmp(rgba, want, sizeof want));
    free(rgba);
}
