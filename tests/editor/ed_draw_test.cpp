// Drawing an editor frame in every mode with a real GL context.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdlib.h>

#include "base/glx_state.h"
#include "base/image.h"
#include "terrain/terrain_lod.h"
#include "tests/base/glx_fixture.h"
#include "tests/editor/ed_fixture.h"
#include "tests/support/ts_need.h"

struct EditorDraw : EditorTest {
    gl_window gl;
    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no DISPLAY");
        ASSERT_EQ(gl_window_open(&gl, "editor", 100, 100, 1), "");
        EditorTest::SetUp();
        ASSERT_TRUE(terrain_lod_alloc(t));
    }
    void TearDown() override
    {
        if (!gl.context)
            return;
        EditorTest::TearDown();
        gl_window_close(&gl);
    }
    // Brightest grey among the pixels within 2 of (x, y) (y down).
    int brightest(int x, int y)
    {
        unsigned char px[5 * 5 * 4];
        glReadPixels(x - 2, 100 - 1 - y - 2, 5, 5, GL_RGBA, GL_UNSIGNED_BYTE, px);
        int best = 0;
        for (int i = 0; i < 25; i++)
            best = px[i * 4] > best ? px[i * 4] : best;
        return best;
    }
    // One colour channel (0 red, 1 green, 2 blue) of the pixel at (x, y).
    int channel(int x, int y, int c)
    {
        unsigned char px[4];
        glReadPixels(x, 100 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return px[c];
    }
    int red(int x, int y) { return channel(x, y, 0); }
    int blue(int x, int y) { return channel(x, y, 2); }
};

TEST_F(EditorDraw, EveryModeDrawsWithoutGlErrors)
{
    ed_gradient_new();
    for (int mode = 0; mode < ED_MODE_COUNT; mode++) {
        ed.mode = mode;
        ed_draw();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << mode;
    }
    ed.mode = ED_RAISE;
    ed_draw();
    EXPECT_GE(brightest(75, 50), 200); // brush circle of radius 25 pixels
}

// The panel column (64 units down the window's 100 pixels) darkens the view
// behind it, lights the current mode's button and shows the tile's swatch.
TEST_F(EditorDraw, PanelBackgroundHighlightAndSwatch)
{
    GLuint tile = gl_solid_texture(255, 0, 0);
    unsigned int kept = t->tile_textures[0];
    t->tile_textures[0] = tile;
    ed.mode = ED_TILEMAP;
    ed_draw();
    int view = blue(80, 95), panel = blue(10, 95);
    EXPECT_GT(view, 150);
    EXPECT_NEAR(panel, view / 2, 4) << "half-black panel background";
    ed.mode = ED_RAISE;
    ed.hot_widget = -1;
    ed_draw();
    EXPECT_GT(red(25, 2), red(25, 4) + 40) << "the current mode's button is lit";
    ed.mode = ED_TILEMAP;
    ed_draw();
    // The swatch: 4 x 4 units from 1 unit in, below the Tile slider's row.
    EXPECT_GT(red(5, 63), 240);
    EXPECT_LT(blue(5, 63), 20);
    t->tile_textures[0] = kept;
    glDeleteTextures(1, &tile);
}

// Tiles kept only as pixels (software ground composition) have no texture of
// their own: the swatch shows their pixels all the same.
TEST_F(EditorDraw, SwatchOfAPixelOnlyTile)
{
    static uint8_t green[16 * 16 * 4 * 2];
    for (int i = 0; i < 16 * 16; i++)
        green[i * 4 + 1] = green[i * 4 + 3] = 255;
    img_mip_build_rgba(green, 16, 16);
    unsigned int kept_texture = t->tile_textures[0];
    uint8_t *kept_pixels = t->tile_pixels[0];
    t->tile_textures[0] = 0;
    t->tile_pixels[0] = green;
    t->tile_width[0] = t->tile_height[0] = 16;
    ed.mode = ED_TILEMAP;
    ed_draw();
    EXPECT_LT(red(5, 63), 20) << "not a white square";
    EXPECT_GT(channel(5, 63, 1), 240);
    t->tile_textures[0] = kept_texture;
    t->tile_pixels[0] = kept_pixels;
}
