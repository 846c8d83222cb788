// Overlays drawn through GL (Mesa under Xvfb): the loading screen's title,
// a lens flare shown in the sky and hidden behind a near hill, the rev
// counter at the bottom right, the track map in the top right corner, a
// rider drawn without models and, with the game data built, a posed rider
// seen from the side. Skipped without a display.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/font.h"
#include "base/fs.h"
#include "base/glx.h"
#include "base/glx_state.h"
#include "base/tex.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "tests/base/glx_fixture.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_image.h"
#include "tests/support/ts_need.h"
#include "tests/view/view_fixture.h"
#include "view/flare.h"
#include "view/hud.h"
#include "view/loading.h"
#include "view/riderdraw.h"
#include "view/scene.h"

namespace {

const int W = 160, H = 120;

void pixel(int x, int y, uint8_t out[3])
{
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, out);
}

// A quad over the screen's x range at depth-buffer distance z (negative).
void band(float x0, float x1, float z, float grey)
{
    float tx = current_view.half_width * -z, ty = current_view.half_height * -z;
    glColor3f(grey, grey, grey);
    glBegin(GL_QUADS);
    glVertex3f(x0 * tx, -ty, z), glVertex3f(x1 * tx, -ty, z), glVertex3f(x1 * tx, ty, z),
        glVertex3f(x0 * tx, ty, z);
    glEnd();
}

struct OverlayGl : testing::Test {
    gl_window gl;
    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no display");
        ASSERT_EQ(gl_window_open(&gl, "overlay", W, H, 0), "");
        current_view.window_width = W, current_view.window_height = H;
        scene_set_projection(W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override
    {
        if (!gl.window)
            return;
        util_array_free(&current_lighting.flares);
        memset(&current_lighting, 0, sizeof current_lighting);
        loading_title_texture = 0;
        gl_window_close(&gl);
    }
};

} // namespace

TEST_F(OverlayGl, LoadingScreenShowsTheTitleOverBlack)
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    loading_title_texture = gl_solid_texture(200, 40, 40);
    scene_draw_loading_screen("");
    uint8_t centre[3], corner[3];
    pixel(W / 2, H / 2, centre);
    pixel(2, H - 3, corner);
    EXPECT_EQ(centre[0], 200);
    EXPECT_EQ(centre[1], 40);
    EXPECT_EQ(corner[2], 0) << "the whole view is filled black first";
}

TEST_F(OverlayGl, SunFlareShowsInTheSkyNotBehindAHill)
{
    flare_source s;
    memset(&s, 0, sizeof s);
    s.kind = 1;
    s.pos[0] = 0.5f, s.pos[2] = -1; // the sun right of centre
    s.count = 1;
    s.line_pos[0][1] = -1; // its element mirrored left of centre
    s.size[0] = 0.1f;
    s.color[0][0] = 1;
    s.texture[0] = gl_solid_texture(255, 255, 255);
    util_array_init(&current_lighting.flares, sizeof s);
    util_array_append(&current_lighting.flares, &s);
    const float eye[3] = {0, 0, 0}, rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    flare_enabled = 1;
    struct {
        float hill_z;
        int shown;
    } cases[] = {{-2880, 1}, {-10, 0}};
    for (auto &c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        band(0, 1, c.hill_z, 1); // a white right half: the sky or a bright hill
        glDisable(GL_DEPTH_TEST);
        flare_draw_all(eye, rot);
        flare_source *f = (flare_source *)current_lighting.flares.items;
        EXPECT_EQ(f->fade > 0, c.shown) << c.hill_z;
        uint8_t left[3];
        int px, py;
        ASSERT_TRUE(flare_pixel(-0.5f, 0, current_view.half_width, current_view.half_height, W, H,
                                &px, &py));
        pixel(px, py, left);
        EXPECT_EQ(left[0] > 200, c.shown) << c.hill_z;
        EXPECT_EQ(left[1], 0);
    }
}

TEST_F(OverlayGl, RevCounterAtTheBottomRightAndARiderWithoutModels)
{
    ASSERT_EQ(sim_open(), 1);
    clear_world();
    memset(&hud_world, 0, sizeof hud_world);
    rider *r = rider_create("crf450(2011)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    world_state.slot_riders[0] = r;
    hud_world.tach = gl_solid_texture(30, 200, 30);
    hud_draw_race(0);
    uint8_t dial[3], left[3];
    pixel(W - 4, 4, dial);
    pixel(W / 2, H / 2, left);
    EXPECT_EQ(dial[1], 200);
    EXPECT_EQ(left[1], 0);
    float eye[3] = {0, 3, 10};
    riderdraw_bike_and_rider(r, RIDERDRAW_VIEW_OUTSIDE, eye);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    world_state.slot_riders[0] = nullptr;
    rider_free(r);
}

TEST_F(OverlayGl, TrackMapHangsFromTheTopRightCorner)
{
    ASSERT_EQ(sim_open(), 1);
    clear_world();
    memset(&hud_world, 0, sizeof hud_world);
    ASSERT_EQ(terrain_init_flat(current_terrain, 6, 4.0f, 0.0f), 1);
    rider *r = rider_create("crf450(2011)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    world_state.slot_riders[0] = r;
    current_track.map_texture = gl_solid_texture(30, 200, 30);
    hud_draw_race(0);
    // The map is 0.5 h / h0 of the view's half height wide and tall.
    int side = (int)(H / 2 * 0.5f / HUD_H0), y = H - side / 2;
    uint8_t corner[3], beside[3];
    pixel(W - 3, y, corner);
    pixel(W - side - 3, y, beside);
    EXPECT_EQ(corner[1], 200) << "the map reaches the window's right edge";
    EXPECT_EQ(beside[1], 0) << "nothing of it lies a map width further left";
    current_track.map_texture = 0;
    world_state.slot_riders[0] = nullptr;
    rider_free(r);
    terrain_free(current_terrain);
}

TEST_F(OverlayGl, PosedRiderFromTheSide)
{
    ts_folders folders;
    TS_NEED(ts_folders_open_game(&folders, "view"), "game data not built");
    fs_shutdown();
    glx_load_extensions();
    ASSERT_EQ(sim_open(), 1);
    rider *r = rider_create("crf450(2011)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(r->assets.body_model && r->assets.frame_model);
    // Camera 6 ft to the rider's right, looking at the bike's middle.
    const float eye[3] = {6, 2.5f, 0}, rot[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    GLfloat m[16] = {0};
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            m[k * 4 + i] = rot[k * 3 + i]; // transpose: world to camera
    m[15] = 1;
    glLoadMatrixf(m);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    memcpy(current_camera.position, eye, sizeof eye); // the view the rider is drawn in
    memcpy(current_camera.rotation, rot, sizeof rot);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    riderdraw_bike_and_rider(r, RIDERDRAW_VIEW_OUTSIDE, eye);
    std::vector<uint8_t> px((size_t)W * H * 3);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    ts_write_file("posed_rider_test.ppm", ts_ppm_bottom_up(px.data(), W, H)); // for a look
    // Bike and rider fill the middle of the frame; the top corners stay clear.
    int lit_middle = 0, lit_corner = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const uint8_t *p = &px[((size_t)y * W + x) * 3];
            int lit = p[0] + p[1] + p[2] > 30;
            if (x > W / 4 && x < 3 * W / 4 && y > H / 4 && y < 3 * H / 4)
                lit_middle += lit;
            if (y > H - 10 && (x < 10 || x > W - 10))
                lit_corner += lit;
        }
    EXPECT_GT(lit_middle, W * H / 32);
    EXPECT_EQ(lit_corner, 0);
    rider_free(r);
    sim_close();
    fs_shutdown();
}

TEST_F(OverlayGl, ResultValuesStandUnderTheirHeadsInsideTheBar)
{
    ts_folders folders;
    TS_NEED(ts_folders_open_game(&folders, "view"), "game data not built");
    fs_shutdown();
    ASSERT_EQ(font_load_all(), 1);
    hud_result_row row = {};
    snprintf(row.number, HUD_TEXT, "%3s", "401");
    snprintf(row.laps, HUD_TEXT, "L12");
    snprintf(row.gap, HUD_TEXT, "%7.3f", 123.456);
    snprintf(row.best, HUD_TEXT, "12:34.567");
    snprintf(row.best_lap, HUD_TEXT, "(12)");
    hud_result_cells cells;
    hud_result_layout(&row, &cells);
    for (int c = 0; c < HUD_RESULT_COLUMNS; c++) {
        const hud_result_head &h = hud_result_heads[c];
        EXPECT_GT(cells.x1[c], cells.x0[c]) << h.text;
        EXPECT_GE(cells.x0[c], h.x0) << h.text;
        EXPECT_LE(cells.x1[c], h.x1) << h.text;
    }
    EXPECT_LE(cells.x1[HUD_RESULT_COLUMNS - 1], 17) << "the last value ends inside the bar";
    fs_shutdown();
}

TEST_F(OverlayGl, RaceHudAndResultsWithTheGameImages)
{
    ts_folders folders;
    TS_NEED(ts_folders_open_game(&folders, "view"), "game data not built");
    fs_shutdown();
    ASSERT_EQ(font_load_all(), 1);
    ASSERT_EQ(hud_load_images(), 1);
    ASSERT_EQ(sim_open(), 1);
    clear_world();
    rider *r = rider_create("crf450(2011)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    world_state.slot_riders[0] = r;
    r->finished = 1;
    hud_world.standings[0] = {0, 0, 0};
    hud_world.standings_count = 1;
    hud_world.title = "Rabbit Hill";
    hud_world.laps = 3;
    hud_world.draw_time = 1;
    r->controls.gear = 2;
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    hud_draw_race(0);
    hud_draw_results(0);
    std::vector<uint8_t> px((size_t)W * H * 3);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    ts_write_file("hud_test.ppm", ts_ppm_bottom_up(px.data(), W, H)); // for a look
    // Something drawn in each corner that holds an element: pitboard, dial,
    // results table (top left) and the title in the middle.
    struct {
        int x0, y0, x1, y1;
        const char *what;
    } areas[] = {
        {0, 0, W / 4, H / 4, "pitboard"},
        {3 * W / 4, 0, W, H / 4, "rev counter"},
        {0, 3 * H / 4, W / 3, H, "results"},
        {W / 3, 2 * H / 5, 2 * W / 3, 3 * H / 5, "title"},
    };
    for (auto &a : areas) {
        int lit = 0;
        for (int y = a.y0; y < a.y1; y++)
            for (int x = a.x0; x < a.x1; x++) {
                const uint8_t *p = &px[((size_t)y * W + x) * 3];
                lit += p[0] + p[1] + p[2] > 60;
            }
        EXPECT_GT(lit, 20) << a.what;
    }
    // The images' transparent parts show what lies behind: the board's
    // left edge beside its pole and the dial's square corner.
    struct {
        int x, y;
        const char *what;
    } clear[] = {{2, 25, "pitboard"}, {W - 2, 26, "dial"}};
    for (auto &c : clear) {
        const uint8_t *p = &px[((size_t)c.y * W + c.x) * 3];
        EXPECT_LT(p[0], 40) << c.what;
        EXPECT_GT(p[2], 200) << c.what;
    }
    memset(&hud_world, 0, sizeof hud_world);
    world_state.slot_riders[0] = nullptr;
    rider_free(r);
    sim_close();
    fs_shutdown();
}
