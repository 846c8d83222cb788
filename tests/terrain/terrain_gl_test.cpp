// Ground textures made at load with a GL context: placeholders in every
// mode, low-detail textures and a framebuffer where the mode needs them,
// and all of them deleted again by the free.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "base/glx.h"
#include "base/tex.h"
#include "terrain/terrain.h"
#include "tests/base/gl_window.h"
#include "tests/support/ts_need.h"
#include "track_fixture.h"

namespace {

unsigned zero(size_t) { return 0; }
unsigned char grey(size_t) { return 90; }

struct TerrainGl : ::testing::Test {
    gl_window gl;
    temp_folders dirs;

    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no display");
        ASSERT_EQ(gl_window_open(&gl, "terrain", 32, 32, 1), "");
        dirs.create();
        dirs.write("g", "terrain.hf", inline_hf(6, "1 0 1 ", zero));
        dirs.write("g", "shadingx2.ppm", ppm(129, 129, grey));
        dirs.write("g", "texturelist", "dirt.png\n");
        dirs.write("g", "tilemap", std::string(64 * 64, '\0'));
    }
    void TearDown() override
    {
        terrain_free(current_terrain);
        if (gl.context)
            dirs.destroy();
        gl_window_close(&gl);
    }
};

TEST_F(TerrainGl, ModesMakeAndFreeTheirTextures)
{
    const struct {
        int requested, low_detail;
    } modes[] = {{1, 0}, {2, 1}, {3, 1}};
    for (const auto &m : modes) {
        terrain *t = current_terrain;
        ASSERT_TRUE(terrain_load(t, "@g", m.requested)) << m.requested;
        // Mode 3 falls back to 1 only when the GL has no framebuffer objects.
        int mode = t->render_mode;
        EXPECT_TRUE(mode == m.requested || (m.requested == 3 && mode == 1));
        if (mode == 3) {
            EXPECT_NE(t->framebuffer, 0u);
        }
        unsigned int ring = t->ring_textures[5][3][3];
        EXPECT_TRUE(glIsTexture(ring));
        EXPECT_TRUE(glIsTexture(t->block_textures[0]));
        EXPECT_EQ(t->block_dirty[0] & 1, 1);
        unsigned int low = 0;
        if (mode != 1) {
            ASSERT_EQ(t->low_detail_count, m.low_detail);
            low = t->low_detail_textures[0];
            EXPECT_TRUE(glIsTexture(low));
            EXPECT_FLOAT_EQ(t->low_detail_texel_step, 1.0f / 256);
        }
        terrain_free(t);
        EXPECT_FALSE(glIsTexture(ring));
        if (low) {
            EXPECT_FALSE(glIsTexture(low));
        }
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

} // namespace
