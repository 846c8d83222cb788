// The scene drawn through GL (Mesa under Xvfb): sky above the horizon,
// ground below, a billboard where it stands. Skipped without a display.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "base/glx_state.h"
#include "base/tex.h"
#include "terrain/terrain_lod.h"
#include "terrain/track.h"
#include "tests/base/glx_fixture.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_image.h"
#include "tests/support/ts_need.h"
#include "tests/support/ts_wiring.h"
#include "view/scene.h"

namespace {

// A row of W * 3 = 480 bytes is a multiple of four, so GL's default pack alignment adds no padding
// and glReadPixels fills exactly W * H * 3 bytes. A width that breaks this would shift the rows
// and overrun the buffer.
const int W = 160, H = 120;

struct SceneGl : testing::Test {
    gl_window gl;
    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no display");
        ASSERT_EQ(gl_window_open(&gl, "scene", W, H, 0), "");
        ts_wire();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, and then there is no window or scene
        // to release.
        if (!gl.window)
            return;
        util_array_free(&current_track.billboards);
        memset(&current_lighting, 0, sizeof current_lighting);
        terrain_free(current_terrain);
        gl_window_close(&gl);
    }
};

// Writes the frame beside the tests for a look (top row first).
void save_ppm(const std::vector<uint8_t> &px, const char *name)
{
    ts_write_file(name, ts_ppm_bottom_up(px.data(), W, H));
}

TEST_F(SceneGl, SkyGroundAndBillboard)
{
    terrain_init_flat(current_terrain, 6, 2.0f, 0.0f);
    current_terrain->error_scale = 0.02f;
    current_terrain->tile_textures[0] = gl_solid_texture(0, 200, 0);
    unsigned int sky = gl_solid_texture(0, 0, 220);
    // With the same texture in every entry, the sky probes need not know which one they hit.
    for (unsigned int &s : current_lighting.sky)
        s = sky;
    current_lighting.sun_vector[1] = 1;
    util_array_init(&current_track.billboards, sizeof(billboard));
    billboard b = {};
    // The board stands on the ground 20 in front of the eye and centred on it. Its size of 8 is
    // less than the eye height of 10, so it stays below the horizon at mid-screen.
    b.x = 64, b.y = 0, b.z = 80, b.size = 8, b.aspect = 1;
    b.texture = gl_solid_texture(230, 0, 0);
    b.r = b.g = b.b = b.a = 255;
    util_array_append(&current_track.billboards, &b);

    current_view.window_width = W;
    current_view.window_height = H;
    const float eye[3] = {64, 10, 100}, rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    scene_render(eye, rot, -1);
    std::vector<uint8_t> px((size_t)W * H * 3);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    save_ppm(px, "scene_gl_test.ppm");
    auto at = [&](int x, int y) { return &px[((size_t)y * W + x) * 3]; };
    struct {
        int x, y;    // pixel, bottom row 0
        int channel; // the one that must dominate
        const char *what;
    } probes[] = {{5, H - 3, 2, "sky"},
                  {W / 2, H - 3, 2, "sky"},
                  {5, 2, 1, "ground"},
                  {W / 2, 2, 1, "ground"},
                  {W / 2, 43, 0, "billboard"}};
    for (const auto &p : probes) {
        const uint8_t *c = at(p.x, p.y);
        for (int k = 0; k < 3; k++) {
            if (k == p.channel)
                continue;
            // Only a margin is asked for, not exact colours, so lighting and filtering may shift
            // the shade.
            EXPECT_GT((int)c[p.channel], (int)c[k] + 100)
                << p.what << " at " << p.x << "," << p.y << ": " << (int)c[0] << " " << (int)c[1]
                << " " << (int)c[2];
        }
    }
    EXPECT_EQ(scene_stats.billboards, 1);
    EXPECT_GT(current_terrain->border_vertices, 0);

    // --fugly: the colour buffer is cleared and no sky box drawn.
    scene_config.fugly = 1;
    // The clear colour is black, so a sum of zero at the top pixel, which had to be blue in the
    // first frame, proves that no sky was drawn there.
    glClearColor(0, 0, 0, 1);
    scene_render(eye, rot, -1);
    // The setting is global and must be back at zero before another test renders.
    scene_config.fugly = 0;
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    const uint8_t *top = at(W / 2, H - 3);
    EXPECT_EQ(top[0] + top[1] + top[2], 0);
    EXPECT_GT((int)at(W / 2, 2)[1], 100); // the ground still
}

} // namespace
