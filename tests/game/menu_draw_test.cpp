// Drawing a page stores the rows' rectangles where the pixels land
// (needs a display; skipped without one).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdlib.h>

#include "base/glx_state.h"
#include "game/rules/series.h"
#include "game/ui/menu.h"
#include "tests/base/gl_window.h"
#include "tests/support/ts_need.h"
#include "view/scene.h"

namespace {

// Draws menu pages into a real OpenGL window and checks both the rectangles stored for the rows
// and the pixels read back. SetUp gives the window a projection that agrees with current_view and
// clears it to black. Each test then selects a page by setting the menu state directly, calls
// menu_draw, and walks the null-terminated list from menu_rows. The rectangles are only meaningful
// after the draw, so that order matters.
const int W = 640, H = 480;

struct MenuDraw : ::testing::Test {
    gl_window gl;
    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no display");
        ASSERT_EQ(gl_window_open(&gl, "menu", W, H, 0), "");
        // Half width 1 and half height 0.75 give the 4:3 shape of the 640 by 480 window.
        current_view = {0.75f * 4 / 3, 0.75f, W, H};
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        float n = 0.5f;
        // The half extents are scaled by the near distance, so at 0.5 they become 0.5 and 0.375
        // and the viewing angles stay those of current_view.
        glFrustum(-current_view.half_width * n, current_view.half_width * n,
                  -current_view.half_height * n, current_view.half_height * n, n, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there may be no window to
        // close.
        if (gl.window)
            gl_window_close(&gl);
    }
    // Red channel at window pixel (x, y), y down.
    int red(int x, int y)
    {
        // OpenGL counts pixel rows from the bottom, so y = 0 at the top reads row 479.
        unsigned char px[4];
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return px[0];
    }
};

TEST_F(MenuDraw, MainMenuRowsMatchDrawnBoxes)
{
    menu_reset();
    menu.open = menu.last_seen = MENU_MAIN;
    menu_draw();
    glFinish();
    widget_rect *const *rows = menu_rows();
    ASSERT_NE(rows, nullptr);
    const widget_rect &first = *rows[0], &second = *rows[1];
    // 32 lines on a 4:3 window of 640: 15 pixels a unit, the first row 3.5 to 4.5 units down.
    EXPECT_EQ(first.x0, 0);
    EXPECT_EQ(first.x1, 225);
    // The edges 3.5 * 15 = 52.5 and 4.5 * 15 = 67.5 are stored cut to whole pixels.
    EXPECT_EQ(first.y0, 52);
    EXPECT_EQ(first.y1, 67);
    EXPECT_NEAR(second.y0 - first.y0, 1.375 * 15, 1);
    int mid_y = (first.y0 + first.y1) / 2, mid_x = (first.x0 + first.x1) / 2;
    int highlighted = red(mid_x, mid_y), plain = red(mid_x, (second.y0 + second.y1) / 2);
    // Both points miss the rows: y = 20 is above the first one, and x = 400 is right of its edge
    // at 225.
    int backdrop = red(mid_x, 20), outside = red(400, mid_y);
    EXPECT_GT(highlighted, plain);
    EXPECT_GT(plain, backdrop);
    EXPECT_EQ(backdrop, outside);
    // The window was cleared to black, so a red above 0 comes from the backdrop itself.
    EXPECT_GT(backdrop, 0);
}

// What lies behind a page shows through its dimmed backdrop, and through
// the console's darker page, away from their rows and lines.
TEST_F(MenuDraw, PagesDarkenWhatLiesBehind)
{
    struct {
        int page, x, y, red;
    } cases[] = {
        {MENU_MAIN, 400, 300, 128},
        {MENU_NEW_RACE, 320, 470, 128},
        {MENU_EXIT, 320, 100, 128},
        {MENU_CONSOLE, 400, 300, 51},
    };
    for (auto &c : cases) {
        // Pages blend over what is there, so each case needs a fresh background. 0.8 is red 204,
        // of which the console leaves a quarter, 51.
        glClearColor(0.8f, 0.8f, 0.8f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        menu_reset();
        menu.open = menu.last_seen = c.page;
        menu_draw();
        EXPECT_NEAR(red(c.x, c.y), c.red, 3) << c.page;
    }
}

TEST_F(MenuDraw, ConsoleFieldSpansTheVirtualWidth)
{
    menu_reset();
    menu.open = menu.last_seen = MENU_CONSOLE;
    menu_draw();
    widget_rect *const *rows = menu_rows();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[0]->x0, 0);
    EXPECT_NEAR(rows[0]->x1, W, 1);
    // The page is 53 units high and 53 * 4 / 3 = 70.67 wide, about 9.06 pixels a unit, which puts
    // the field near y = 447.
    EXPECT_NEAR(rows[0]->y0, 49.375 * W / (53 * 4 / 3.0), 1); // below the 50 ring lines
}

TEST_F(MenuDraw, EveryPageDrawsEachRow)
{
    const int pages[] = {MENU_MAIN,       MENU_NEW_RACE,          MENU_PLAYBACK,  MENU_TIME_TRIAL,
                         MENU_BIKE_SETUP, MENU_SUSPENSION,        MENU_STABILITY, MENU_CONTROLS,
                         MENU_GRAPHICS,   MENU_ADVANCED_GRAPHICS, MENU_CONSOLE,   MENU_MULTIPLAYER};
    for (int id : pages) {
        if (!menu_screen_exists(id))
            continue;
        menu_reset();
        menu.open = menu.last_seen = id;
        widget_rect *const *rows = menu_rows();
        ASSERT_NE(rows, nullptr) << id;
        // Rectangles outlive a draw, so old ones are cleared first; a row still at -1 afterwards
        // was not drawn.
        for (int i = 0; rows[i]; i++)
            widget_rect_clear(rows[i]);
        menu_draw();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << id;
        int drawn = 0;
        for (int i = 0; rows[i]; i++) {
            const widget_rect &r = *rows[i];
            int cleared = r.x0 == -1 && r.x1 == -1;
            EXPECT_TRUE(cleared || (r.x0 < r.x1 && r.y0 < r.y1)) << "page " << id << " row " << i;
            // One pixel beyond the right and bottom edges is allowed for rounding.
            EXPECT_TRUE(cleared || (r.x0 >= 0 && r.x1 <= W + 1 && r.y0 >= 0 && r.y1 <= H + 1))
                << "page " << id << " row " << i;
            drawn += !cleared;
        }
        // Undrawn rows pass the checks above, so this catches a page that draws none at all.
        EXPECT_GT(drawn, 0) << id;
    }
}

} // namespace

namespace {

// One series of two robots over ten events, every event closing a round,
// so the table needs a second band.
TEST_F(MenuDraw, SeriesPagesDrawTheirRows)
{
    // Static storage, because series_tab and cup hold pointers to these; the values are set anew
    // below.
    static series_event events[10];
    static series cup;
    cup = series{};
    cup.name = "Cup";
    cup.event_count = 10;
    cup.events = events;
    cup.robots = 2;
    cup.completed = 9;
    for (series_event &e : events) {
        e = series_event{};
        e.name = "Heat";
        e.round_points[0] = 10;
        // Indices 1 and 2 take first and second place in every event, while index 0 stays zero.
        e.round_ranks[1] = e.places[1] = 1;
        e.round_ranks[2] = e.places[2] = 2;
    }
    series_tab = {1, &cup, SERIES_NONE, SERIES_NONE};
    menu_series_reset();
    const int pages[] = {MENU_SERIES_LIST, MENU_SERIES};
    for (int id : pages) {
        menu_reset();
        menu.open = menu.last_seen = id;
        widget_rect *const *rows = menu_rows();
        ASSERT_NE(rows, nullptr);
        menu_draw();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << id;
        for (int i = 0; rows[i]; i++) {
            // The list has one series: no page rows, one entry.
            int shown = id == MENU_SERIES || i == 0 || i == 2;
            EXPECT_EQ(rows[i]->x0 < rows[i]->x1, shown) << "page " << id << " row " << i;
        }
    }
    // Takes the test's series out of the global table, so later tests do not find it.
    series_tab = {0, nullptr, SERIES_NONE, SERIES_NONE};
    menu_series_reset();
}

} // namespace
