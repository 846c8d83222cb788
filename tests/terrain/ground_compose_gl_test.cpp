// Ground textures composed with a GL context in each render mode: read back,
// a uniform tile under neutral shading gives the tile's colour, the
// software upload holds exactly the composed pixels, and a framebuffer that
// cannot be drawn into is reported among the on-screen notices.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "base/glx.h"
#include "base/image.h"
#include "base/tex.h"
#include "base/util_console.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain.h"
#include "terrain/terrain_gl.h"
#include "terrain/terrain_internal.h"
#include "terrain/terrain_lod.h"
#include "tests/base/gl_window.h"
#include "tests/support/ts_need.h"

namespace {

// Each test of this fixture gets its own window and GL context, and is skipped or failed by
// TS_NEED without a display. One test sends a uniform tile through ground_update in modes 1 to 3
// and reads the block texture back; the other calls ground_render_block directly on a texture
// without an image and looks at the console. The decal piece test needs no context and so stands
// outside the fixture. Tests that change global settings set them again at their end.
struct GroundComposeGl : ::testing::Test {
    gl_window gl;

    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no display");
        ASSERT_EQ(gl_window_open(&gl, "ground", 256, 256, 1), "");
    }
    void TearDown() override
    {
        // The terrain goes first, while the GL context is still there.
        terrain_free(current_terrain);
        gl_window_close(&gl);
    }
};

TEST_F(GroundComposeGl, EveryModeComposesTheTileColour)
{
    // Twice the base level leaves room for the mip chain: 1024 + 256 + 64 + 16 + 4 = 1364 of 2048
    // bytes.
    static uint8_t tile[16 * 16 * 4 * 2];
    for (int i = 0; i < 16 * 16; i++) {
        tile[i * 4] = 200;
        tile[i * 4 + 1] = 100;
        tile[i * 4 + 2] = 50;
        tile[i * 4 + 3] = 255;
    }
    img_mip_build_rgba(tile, 16, 16);
    // At 6 the update composes blocks only, with no ring textures.
    terrain_first_ring_level = 6;
    for (int mode = 1; mode <= 3; mode++) {
        terrain *t = current_terrain;
        ASSERT_TRUE(terrain_init_flat(t, 6, 2.0f, 0.0f));
        t->render_mode = mode;
        t->ground_texture_size = 64;
        if (mode == 3) {
            // Where no framebuffer can be made, mode 3 is passed over without a failure; modes 1
            // and 2 have been checked by then.
            t->framebuffer = terrain_gl_create_framebuffer();
            if (!t->framebuffer)
                continue; // no framebuffer objects here
        }
        t->tile_pixels[0] = tile;
        t->tile_width[0] = t->tile_height[0] = 16;
        t->tile_textures[0] = tex_create_flags(tile, 16, 16, 4);
        terrain_build_low_detail(t);
        terrain_build_placeholders(t);
        ground_update(t);
        unsigned int block = ground_block_texture(t, 10, 10);
        ASSERT_NE(block, 0u) << mode;
        static uint8_t back[64 * 64 * 3], soft[64 * 64 * 3];
        glBindTexture(GL_TEXTURE_2D, block);
        // Rows are read without padding, the layout soft has, so the two buffers can be compared
        // whole.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
        glBindTexture(GL_TEXTURE_2D, 0);
        const int want[3] = {200, 100, 50};
        int worst = 0;
        // i % 3 picks the channel; the largest error over all pixels is kept, so a single bad
        // texel fails the test.
        for (int i = 0; i < 64 * 64 * 3; i++)
            worst = abs(back[i] - want[i % 3]) > worst ? abs(back[i] - want[i % 3]) : worst;
        EXPECT_LE(worst, 4) << "mode " << mode;
        if (mode == 1) {
            ground_compose_rgb(t, soft, 64, 0, 0, 64);
            EXPECT_EQ(memcmp(back, soft, sizeof soft), 0);
        }
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << mode;
        // Read before terrain_free, because the test made this texture and deletes it itself.
        GLuint tex = t->tile_textures[0];
        terrain_free(t);
        glDeleteTextures(1, &tex);
    }
    terrain_first_ring_level = 0;
}

TEST_F(GroundComposeGl, IncompleteFramebufferIsReportedOnScreen)
{
    terrain *t = current_terrain;
    ASSERT_TRUE(terrain_init_flat(t, 6, 2.0f, 0.0f));
    t->render_mode = 3;
    t->ground_texture_size = 64;
    t->framebuffer = terrain_gl_create_framebuffer();
    if (!t->framebuffer)
        GTEST_SKIP() << "no framebuffer objects here";
    // Starting empty ties the newest line and the notice count to this one render.
    util_console_clear();
    GLuint empty; // a texture without an image cannot be drawn into
    glGenTextures(1, &empty);
    ground_render_block(t, empty, 0, 0, 64);
    glDeleteTextures(1, &empty);
    // next is the slot to be written next, so the newest line is one before it; adding
    // CONSOLE_LINES first keeps the index from going negative when next is 0.
    const char *line = util_console.lines[(util_console.next + CONSOLE_LINES - 1) % CONSOLE_LINES];
    // 18 is the length of the prefix with its closing blank, so the text after it may vary.
    EXPECT_EQ(strncmp(line, "Framebuffer error ", 18), 0) << line;
    EXPECT_EQ(util_console.notice_count, 1) << "shown with the notices";
    util_console_clear();
}

TEST(GroundDecalPieces, WorkaroundCutsLargeDecals)
{
    // With the workaround on, the counts match size / 256 rounded up: 300 gives 2, 256 still 1,
    // and 1000 gives 4. Off, even 300 stays whole.
    const struct {
        int workaround;
        float size;
        int pieces;
    } cases[] = {{1, 300, 2}, {0, 300, 1}, {1, 256, 1}, {1, 1000, 4}, {1, 100, 1}};
    int saved = ground_workaround;
    for (const auto &c : cases) {
        ground_workaround = c.workaround;
        EXPECT_EQ(ground_decal_pieces(c.size), c.pieces) << c.size;
    }
    ground_workaround = saved;
}

} // namespace
