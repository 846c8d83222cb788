// The default track drawn through GL (Mesa under Xvfb) from behind the
// starting gate: sky, terrain, statues and billboards all show. Skipped
// without a display or before the game data has been built.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/glx.h"
#include "base/glx_state.h"
#include "base/model.h"
#include "base/tex.h"
#include "sim/rider.h"
#include "sim/shape.h"
#include "sim/sim.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain_lod.h"
#include "terrain/track.h"
#include "tests/base/gl_window.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_image.h"
#include "tests/support/ts_need.h"
#include "tests/support/ts_wiring.h"
#include "view/view.h"
#include "view_fixture.h"

namespace {

const int W = 320, H = 240;

struct SceneTrack : testing::Test {
    gl_window gl;
    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no display");
        ts_folders folders;
        TS_NEED(ts_folders_open_game(&folders, "view"), "game data not built");
        fs_shutdown();
        ASSERT_EQ(gl_window_open(&gl, "track", W, H, 0), "");
        ts_wire();
    }
    void TearDown() override
    {
        if (!gl.window)
            return;
        track_free();
        gl_window_close(&gl);
        fs_shutdown();
    }
};

TEST_F(SceneTrack, StartingGateView)
{
    char folder[] = "rabbithill";
    char long_name[256];
    ASSERT_TRUE(track_load(folder, long_name, sizeof long_name));
    ASSERT_GT(current_track.start_gate_count, 0);
    const start_gate &g = current_track.start_gates[0];
    // Behind and above the gate, looking at it.
    trackside_camera c = {};
    float ahead[3] = {-sinf(g.angle), 0, -cosf(g.angle)};
    c.position[0] = g.x - 25 * ahead[0];
    c.position[2] = g.z - 25 * ahead[2];
    c.position[1] = terrain_height_at(current_terrain, c.position[0], c.position[2]) + 8;
    float gy = terrain_height_at(current_terrain, g.x, g.z);
    float d[3] = {g.x - c.position[0], gy + 3 - c.position[1], g.z - c.position[2]};
    c.yaw = atan2f(d[0], d[2]);
    c.pitch = atan2f(d[1], sqrtf(d[0] * d[0] + d[2] * d[2]));
    view_trackside = c;
    // A robot on the first gate, facing the track.
    ASSERT_EQ(sim_open(), 1);
    rider *r = rider_create("crf450(2011)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    rider_rotate(r, 0, 1, 0, g.angle);
    rider_translate(r, g.x, gy + 1.2f, g.z);
    clear_world();
    world_state.own_slot = -1;
    world_state.slot_riders[0] = r;
    world_state.slot_kinds[0] = 2;
    view_request v = {};
    v.camera_mode = VIEW_CAMERA_TRACKSIDE;
    v.viewed_slot = -1;
    v.width = W;
    v.height = H;
    // The compositor's work of the frame (the game runs it through the
    // scene's ground hook): the first one composes a ring texture.
    ground_update(current_terrain);
    ASSERT_EQ(view_render(&v), 1);
    std::vector<uint8_t> px((size_t)W * H * 3);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    ts_write_file("scene_track_test.ppm", ts_ppm_bottom_up(px.data(), W, H)); // for a look
    // A textured world, not a cleared screen: many colours in both halves.
    for (int half = 0; half < 2; half++) {
        std::set<int> colours;
        for (int y = half * H / 2; y < (half + 1) * H / 2; y++)
            for (int x = 0; x < W; x++) {
                const uint8_t *p = &px[((size_t)y * W + x) * 3];
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        EXPECT_GT(colours.size(), 20u) << (half ? "upper" : "lower") << " half";
    }
    EXPECT_GT(current_terrain->border_vertices, 0);
    // The statistics take the terrain's own counts of this view.
    EXPECT_EQ(scene_stats.ground_polygons, current_terrain->border_vertices);
    EXPECT_EQ(scene_stats.decals, current_terrain->tiles_composed);
    EXPECT_GT(scene_stats.decals, 0);
    EXPECT_GE(scene_stats.ground_polygons_max, scene_stats.ground_polygons);
    EXPECT_GT(scene_stats.texture_changes, 0);
    EXPECT_GT(scene_stats.billboards, 0);
    EXPECT_GT(scene_stats.model_triangles, 0);
    clear_world();
    rider_free(r);
    sim_close();
}

} // namespace
