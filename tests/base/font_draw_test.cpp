// Text drawn on the test display's driver: placement of centred text and
// the shadow's offset and strength.
#include <gtest/gtest.h>

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "base/font.h"
#include "base/glx_state.h"
#include "glx_fixture.h"
#include "tests/support/ts_temp.h"

namespace {

struct FontDraw : GlContext {
    std::string dir;
    void SetUp() override
    {
        GlContext::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dir = ts_temp_dir("fdraw");
        // 16 x 8: one square cell "A" of opaque white, the rest transparent
        std::vector<unsigned char> px(16 * 8 * 4, 0);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                for (int k = 0; k < 4; k++)
                    px[(y * 16 + x) * 4 + k] = 255;
        const unsigned char sep[4] = {255, 0, 255, 255};
        memcpy(&px[0], sep, 4);
        memcpy(&px[8 * 4], sep, 4);
        std::string path = dir + "/font.png";
        FILE *f = fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, 16, 8, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < 8; y++)
            png_write_row(png, px.data() + y * 16 * 4);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        fclose(f);
        ASSERT_EQ(font_load(&font_main, path.c_str(), "A"), 1);
        font_main.texture =
            tex_create(font_main.pixels, font_main.width, font_main.height, 4, 0, 0);
        // two line heights across the 64-pixel window: 32 pixels per line height
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 2, 0, 2, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        free(font_main.pixels);
        font_main.pixels = nullptr;
        font_main.texture = 0;
        GlContext::TearDown();
    }
    int red_at(int x, int y)
    {
        unsigned char p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0];
    }
};

} // namespace

TEST_F(FontDraw, CentredTextStartsHalfTheSpareRoomIn)
{
    // width 1 between 0 and 2: from x = 0.5, pixels 16..48
    text_draw_centred(1, 1, 1, 1, 0, 2, "A");
    struct {
        int x, y, red;
    } cases[] = {{12, 16, 128}, {20, 16, 255}, {44, 16, 255}, {52, 16, 128}, {30, 40, 128}};
    for (auto &c : cases)
        EXPECT_NEAR(red_at(c.x, c.y), c.red, 2) << c.x << "," << c.y;
}

TEST_F(FontDraw, ShadowFallsRightAndDownAtHalfAlpha)
{
    glTranslatef(0, 0.5f, 0); // the glyph covers pixels 0..32 x 16..48
    text_draw_shadowed_white("A");
    EXPECT_NEAR(red_at(12, 28), 255, 2); // the text itself
    EXPECT_NEAR(red_at(40, 28), 128, 2); // beyond the shadow
    EXPECT_NEAR(red_at(12, 8), 128, 2);  // below it
    // right of the glyph and just below it, inside the 2-pixel shift: darker
    int shadow[][2] = {{33, 28}, {12, 15}};
    for (auto &p : shadow) {
        int red = red_at(p[0], p[1]);
        EXPECT_LT(red, 110) << p[0] << "," << p[1];
        EXPECT_GT(red, 40) << p[0] << "," << p[1];
    }
}
