// Font grids, text measuring and layout, and painting digits into images.
#include <gtest/gtest.h>

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "base/font.h"
#include "base/tex.h"
#include "tests/support/ts_temp.h"

namespace {

const unsigned char SEP[4] = {255, 0, 255, 255};

// An RGBA picture with separator pixels placed by the test.
struct picture {
    int w, h;
    std::vector<unsigned char> px;
    picture(int w_, int h_, const unsigned char fill[4]) : w(w_), h(h_), px(w_ * h_ * 4)
    {
        for (int i = 0; i < w * h; i++)
            memcpy(&px[i * 4], fill, 4);
    }
    void set(int x, int y, const unsigned char c[4]) { memcpy(&px[(y * w + x) * 4], c, 4); }
    const unsigned char *at(int x, int y) const { return &px[(y * w + x) * 4]; }
};

struct FontLayout : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = ts_temp_dir("font"); }
    std::string save(const char *name, const picture &p)
    {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, p.w, p.h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < p.h; y++)
            png_write_row(png, p.px.data() + y * p.w * 4);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return path;
    }
    // One band of count cells of cell_w x h (separator at each cell's left in
    // row 0) and a last unused cell up to the edge w; glyph rows 1.. opaque
    // white. Powers of two keep the texture coordinates exact.
    std::string digit_font(const char *name, int w, int cell_w, int h, int count)
    {
        const unsigned char clear[4] = {0, 0, 0, 0}, white[4] = {255, 255, 255, 255};
        picture p(w, h, white);
        for (int x = 0; x < p.w; x++)
            p.set(x, 0, clear);
        for (int i = 0; i <= count; i++)
            p.set(i * cell_w, 0, SEP);
        return save(name, p);
    }
};

} // namespace

TEST_F(FontLayout, GridBandsAndWrapping)
{
    // 16 x 12: bands at rows 0, 4 and 8, each with an unused last cell up to
    // the edge: band 0 cells [0,5) [5,9), band 1 [0,7), band 2 [0,3)
    const unsigned char grey[4] = {9, 9, 9, 255};
    picture p(16, 12, grey);
    int seps[][2] = {{0, 0}, {5, 0}, {9, 0}, {0, 4}, {7, 4}, {0, 8}, {3, 8}};
    for (auto &s : seps)
        p.set(s[0], s[1], SEP);
    std::string path = save("grid.png", p);
    font f;
    ASSERT_EQ(font_load(&f, path.c_str(), "ABCDEF"), 1);
    struct {
        char c;
        float left, top, right, bottom, advance;
    } cases
        [] =
            {
                {'A', 0, 0, 5, 4, 5.0f / 4}, {'B', 5, 0, 9, 4, 1},
                {'C', 0, 4, 7, 8, 7.0f / 4}, {'D', 0, 8, 3, 12, 3.0f / 4},
                {'E', 0, 0, 5, 4, 5.0f / 4}, // past the last band: the first cell again
                {'F', 5, 0, 9, 4, 1},
            };
    for (auto &c : cases) {
        const float *r = f.rectangles[(unsigned char)c.c];
        EXPECT_FLOAT_EQ(r[0], c.left / 16) << c.c;
        EXPECT_FLOAT_EQ(r[1], c.top / 12) << c.c;
        EXPECT_FLOAT_EQ(r[2], c.right / 16) << c.c;
        EXPECT_FLOAT_EQ(r[3], c.bottom / 12) << c.c;
        EXPECT_FLOAT_EQ(f.advances[(unsigned char)c.c], c.advance) << c.c;
    }
    EXPECT_FLOAT_EQ(f.advances['z'], 2.0f / 3); // not in the font
    EXPECT_FLOAT_EQ(f.rectangles['z'][2], 0);
    // separators became transparent white, other pixels stay
    const unsigned char tw[4] = {255, 255, 255, 0};
    EXPECT_EQ(0, memcmp(f.pixels, tw, 4));
    EXPECT_EQ(0, memcmp(f.pixels + (0 * 16 + 5) * 4, tw, 4));
    EXPECT_EQ(0, memcmp(f.pixels + (4 * 16 + 7) * 4, tw, 4));
    EXPECT_EQ(0, memcmp(f.pixels + (1 * 16 + 5) * 4, grey, 4));
    free(f.pixels);
}

TEST_F(FontLayout, MeasuringWithDefaultAdvances)
{
    ASSERT_EQ(font_load(&font_main, (dir + "/missing.png").c_str(), "!"), 0);
    const float a = 2.0f / 3, tab = 8 * a;
    struct {
        const char *text;
        float width;
    } cases[] = {
        {"", 0},           {"ab", 2 * a},  {"a b", 3 * a},     {"abc\nd", a},
        {"abc\r", 0},      {"ab\rc", a},   {"\t", tab},        {"a\t", tab},
        {"a\tb", tab + a}, {"x\n\t", tab}, {"a\t\t", 2 * tab},
    };
    for (auto &c : cases)
        EXPECT_NEAR(text_width(c.text), c.width, 1e-5) << c.text;
}

TEST_F(FontLayout, LayoutPlacesQuads)
{
    // blank advance = advance of "-": the "-" cell is 2 wide, 4 high
    const unsigned char grey[4] = {9, 9, 9, 255};
    picture p(12, 4, grey);
    int seps[] = {0, 4, 6, 9};
    for (int x : seps)
        p.set(x, 0, SEP);
    std::string path = save("main.png", p);
    ASSERT_EQ(font_load(&font_main, path.c_str(), "a-b"), 1);
    EXPECT_FLOAT_EQ(font_main.advances[' '], 0.5f);
    text_glyph g[8];
    ASSERT_EQ(text_layout("a b\n-\tb", g, 8), 4);
    struct {
        float x, y, advance;
        char c;
    } want[] = {
        {0, 0, 1, 'a'},
        {1.5f, 0, 0.75f, 'b'},
        {0, -1, 0.5f, '-'},
        {4, -1, 0.75f, 'b'},
    };
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(g[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(g[i].y, want[i].y) << i;
        EXPECT_FLOAT_EQ(g[i].advance, want[i].advance) << i;
        EXPECT_EQ(g[i].code, (unsigned char)want[i].c) << i;
    }
    // a tab after 1.5 line heights (three blanks) moves to eight blanks
    EXPECT_FLOAT_EQ(text_width("a \t"), 4);
    EXPECT_EQ(text_layout("aaaa", g, 2), 2); // never past the room given
    free(font_main.pixels);
    font_main.pixels = nullptr;
}

TEST_F(FontLayout, DigitsPaintedWithCondensedFontWhenTooWide)
{
    std::string wide = digit_font("numbers.png", 64, 4, 8, 10),
                narrow = digit_font("condensed.png", 32, 2, 8, 10);
    ASSERT_EQ(font_load(&font_numbers, wide.c_str(), "0123456789"), 1);
    struct {
        const char *text;
        int condensed_loaded;
        int red;
    } cases[] = {
        {"1234", 1, 16 * 7},  // 16 columns fit 9/8 of 16
        {"12345", 1, 10 * 7}, // 20 do not: the condensed font, 10 columns
        {"12345", 0, 16 * 7}, // no condensed font: clipped to the image
    };
    for (auto &c : cases) {
        if (c.condensed_loaded)
            ASSERT_EQ(font_load(&font_numbers_condensed, narrow.c_str(), "0123456789"), 1);
        else
            font_load(&font_numbers_condensed, (dir + "/none.png").c_str(), "0123456789");
        std::vector<unsigned char> img(16 * 16 * 4, 0);
        text_render_to_image(img.data(), 16, 16, 1, 0, 0, 1, c.text);
        int red = 0;
        for (int i = 0; i < 16 * 16; i++)
            red += img[i * 4] == 255 && img[i * 4 + 1] == 0 && img[i * 4 + 3] == 255;
        EXPECT_EQ(red, c.red) << c.text << " " << c.condensed_loaded;
        free(font_numbers_condensed.pixels);
        font_numbers_condensed.pixels = nullptr;
    }
    // a number plate texture can be made without GL
    const unsigned char bg[3] = {255, 255, 0}, ink[3] = {0, 0, 0};
    EXPECT_NE(tex_make_text("12", 32, 32, bg, ink), 0u);
    free(font_numbers.pixels);
    font_numbers.pixels = nullptr;
}
