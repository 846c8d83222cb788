// The drawn ground under even light: a flat field of one speckled tile with
// the same shading everywhere must look equally bright on both sides of
// every boundary between ring levels and the block textures, in every
// compositor mode, seen from above and seen low along the ground.
#include <GL/gl.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "base/image.h"
#include "base/tex.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_gl.h"
#include "terrain/terrain_internal.h"
#include "terrain/terrain_lod.h"
#include "tests/base/gl_window.h"
#include "tests/support/ts_need.h"

namespace {

const int W = 512, H = 256;
const int TILE = 128;        // texels per side
const int SHADE = 164;       // a sunlit flat's shading byte (light 1.29)
const float CAMERA = 512.5f; // the middle of the field
const int LEFT = 256;        // the sample in the picture's first column from above

struct TerrainDrawGl : ::testing::Test {
    gl_window gl;
    GLuint tile_texture = 0;

    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no display");
        ASSERT_EQ(gl_window_open(&gl, "ground", W, H, 1), "");
        terrain_first_ring_level = 1;
    }
    void TearDown() override
    {
        terrain_first_ring_level = 0;
        terrain_free(current_terrain);
        if (tile_texture)
            glDeleteTextures(1, &tile_texture);
        gl_window_close(&gl);
    }
    // A flat 512 x 512-tile field, 1 ft cells, of a tile speckled in two
    // greens at texel scale, so that every level samples different mip
    // levels of it; every ring texture composed for a camera at the centre.
    terrain *field(int mode)
    {
        static uint8_t tile[TILE * TILE * 4 * 2];
        for (int i = 0; i < TILE * TILE; i++) {
            int v = ((unsigned)i * 2654435761u >> 13) & 1 ? 220 : 40;
            uint8_t px[4] = {(uint8_t)(v / 2), (uint8_t)v, (uint8_t)(v / 4), 255};
            memcpy(tile + i * 4, px, 4);
        }
        img_mip_build_rgba(tile, TILE, TILE);
        terrain *t = current_terrain;
        if (!terrain_init_flat(t, 9, 1.0f, 0.0f))
            return nullptr;
        memset(t->shading, SHADE, (size_t)t->side * t->side * 3);
        t->render_mode = mode;
        t->ground_texture_size = 64;
        if (mode == 3 && !(t->framebuffer = terrain_gl_create_framebuffer()))
            return nullptr;
        t->tile_pixels[0] = tile;
        t->tile_width[0] = t->tile_height[0] = TILE;
        tile_texture = t->tile_textures[0] = tex_create_flags(tile, TILE, TILE, 4);
        terrain_build_low_detail(t);
        terrain_build_placeholders(t);
        t->camera_pos[0] = t->camera_pos[2] = CAMERA;
        t->camera_pos[1] = 40;
        for (int i = 0; i < 6 * 16 + 1; i++)
            ground_update(t);
        return t;
    }
    // The green channel of the frame after drawing t from its camera.
    void draw(terrain *t, uint8_t *green)
    {
        glViewport(0, 0, W, H);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        terrain_draw(t);
        static uint8_t rgb[W * H * 3];
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        for (int i = 0; i < W * H; i++)
            green[i] = rgb[i * 3 + 1];
    }
};

// First and last sample along x of ring level r's window.
void ring_edges(const terrain *t, int r, int edges[2])
{
    int win[2];
    ground_ring_window(t, r, (int)CAMERA, (int)CAMERA, win);
    edges[0] = win[0] * (2 << r); // a ring texture spans 2^(r+1) samples
    edges[1] = (win[0] + 4) * (2 << r);
}

// Mean of the green values in columns [x0, x1) and rows [y0, y1).
double mean(const uint8_t *g, int x0, int x1, int y0, int y1)
{
    double s = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            s += g[y * W + x];
    return s / ((x1 - x0) * (y1 - y0));
}

// The tile's mean green lit by the shading: what every level should show.
const double LIT = (220 + 40) / 2.0 * SHADE / 127.5;

TEST_F(TerrainDrawGl, EvenLightLooksTheSameAcrossEveryTextureLevel)
{
    for (int mode = 1; mode <= 3; mode++) {
        terrain *t = field(mode);
        if (!t && mode == 3)
            continue; // no framebuffer objects here
        ASSERT_NE(t, nullptr);
        for (int r = terrain_first_ring_level; r < TERRAIN_RING_LEVELS; r++)
            for (int i = 0; i < 16; i++)
                ASSERT_TRUE((&t->ring_ready[r][0][0])[i]) << "ring level " << r << " slot " << i;
        static uint8_t g[W * H];
        // From above, one pixel per sample across the middle row of the
        // field: x = sample. Each level's edges are those of its window.
        t->view_dir[0] = t->view_dir[2] = 0;
        t->view_dir[1] = -1;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(LEFT, LEFT + W, -H / 2, H / 2, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);
        glTranslatef(0, -40, -CAMERA);
        draw(t, g);
        for (int r = terrain_first_ring_level; r < TERRAIN_RING_LEVELS; r++) {
            int edges[2];
            ring_edges(t, r, edges);
            for (int edge : edges) {
                int e = edge - LEFT;
                int out = edge < CAMERA ? e - 8 : e + 2, in = edge < CAMERA ? e + 2 : e - 8;
                double a = mean(g, out, out + 6, 32, H - 32), b = mean(g, in, in + 6, 32, H - 32);
                EXPECT_NEAR(a, b, 3.0)
                    << "mode " << mode << ", ring level " << r << " edge " << edge;
                EXPECT_NEAR(b, LIT, 5.0) << "mode " << mode << ", ring level " << r;
            }
        }
        EXPECT_NEAR(mean(g, 0, 100, 32, H - 32), LIT, 5.0) << "block textures, mode " << mode;
        // Low along the ground, as a rider sees it: looking along +x and
        // 30 degrees down from 40 ft, the far edge of the coarsest ring is
        // a level row across the picture.
        t->view_dir[0] = 0.866f;
        t->view_dir[1] = -0.5f;
        t->view_dir[2] = 0;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -0.5, 0.5, 0.5, 3000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(30, 1, 0, 0);
        glRotatef(90, 0, 1, 0);
        glTranslatef(-CAMERA, -40, -CAMERA);
        draw(t, g);
        int edges[2];
        ring_edges(t, TERRAIN_RING_LEVELS - 1, edges);
        float down = 40 / (edges[1] - CAMERA), pitch = 0.57735f; // tangents
        int row = H / 2 + (int)(H / 2 * (pitch - down) / (1 + pitch * down));
        double nearer = mean(g, 64, W - 64, row - 24, row - 4);
        double farther = mean(g, 64, W - 64, row + 4, row + 24);
        EXPECT_NEAR(nearer, farther, 3.0) << "mode " << mode << " at row " << row;
        EXPECT_NEAR(farther, LIT, 5.0) << "mode " << mode;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << mode;
        terrain_free(t);
        glDeleteTextures(1, &tile_texture);
        tile_texture = 0;
    }
}

} // namespace
