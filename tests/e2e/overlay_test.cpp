// The 2D layers as the player sees them, drawn by the real program under its
// own GL state: the main menu dims what lies behind it, the console has its
// dark page, the race HUD shows the rev counter's dial, the gear digit and
// the track map in the top right corner, and later layers (menu rows, the
// exit screen's lines) lie over the HUD and the riders drawn before them.
#include <gtest/gtest.h>

#include <math.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "e2e_frames.h"

namespace {

const double limit = 120;
const int W = 640, H = 480; // the default window size

int grey(int r, int g, int b) { return (r + g + b) / 3; }

// Median brightness of a rectangle.
int median_brightness(const e2e_image *img, int x0, int y0, int x1, int y1)
{
    std::vector<int> v;
    e2e_count_pixels(img, x0, y0, x1, y1, [&](int r, int g, int b) {
        v.push_back(grey(r, g, b));
        return true;
    });
    if (v.empty())
        return -1;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

class Overlays : public e2e_windowed_test {
protected:
    Overlays() { screen_w = 800, screen_h = 600; }
    void TearDown() override
    {
        if (HasFailure())
            for (size_t i = 0; i < seen.size(); i++)
                e2e_save_ppm(&seen[i], std::string("overlay_test_") + names[i] + ".ppm");
        e2e_windowed_test::TearDown();
    }
    // Starts the game and waits for it to be ready.
    void start(const std::vector<std::string> &args, const char *ready)
    {
        window = e2e_launch(&r, args, ready);
        ASSERT_NE(window, 0u) << e2e_log(&r);
    }
    // Sends the keys, then grabs the window until shown holds; 1 when it did.
    int wait_for(const char *name, std::function<bool(const e2e_image *)> shown,
                 const std::vector<std::string> &keys = {}, double seconds = 20)
    {
        EXPECT_TRUE(e2e_keys(&r, keys));
        e2e_image img = {};
        for (int tries = 0; tries < seconds / 0.25; tries++) {
            e2e_wait(&r, 0.25);
            if (e2e_grab_window(window, &img) && img.width == W && img.height == H && shown(&img))
                break;
        }
        seen.push_back(img);
        names.push_back(name);
        return img.width == W && img.height == H && shown(&img);
    }
    const e2e_image &last() { return seen.back(); }

    unsigned long window = 0;
    std::vector<e2e_image> seen;
    std::vector<const char *> names;
};

// The title picture's right half, clear of the main menu's rows and texts.
const int TX0 = 260, TY0 = 170, TX1 = 430, TY1 = 340;

// A highlighted item's box is bright right of its label text.
bool lit_at(const e2e_image *img, int y)
{
    return e2e_mean_brightness(img, 160, y - 3, 220, y + 3) > 150;
}

// The main menu's row i (15 pixels a unit, rows 1.375 units apart).
bool row_highlighted(const e2e_image *img, int i)
{
    return lit_at(img, 52 + (int)(i * 20.625) + 7);
}

TEST_F(Overlays, MainMenuAndConsoleDarkenTheTitleBehindThem)
{
    start({"--lock-fps", "32"}, "GL_EXTENSIONS: ");
    ASSERT_TRUE(wait_for("menu", [](const e2e_image *i) { return row_highlighted(i, 0); }));
    double with_menu = e2e_mean_brightness(&last(), TX0, TY0, TX1, TY1);
    // Esc closes the menu: the title alone, its first row no longer drawn.
    ASSERT_TRUE(
        wait_for("title", [](const e2e_image *i) { return !row_highlighted(i, 0); }, {"Escape"}));
    double title = e2e_mean_brightness(&last(), TX0, TY0, TX1, TY1);
    EXPECT_GT(title, 60) << "the title picture shows";
    // The backdrop halves what lies behind it and adds a tenth of grey.
    EXPECT_LT(with_menu, title * 0.8) << "menu " << with_menu << ", title " << title;
    EXPECT_NEAR(with_menu, title * 0.5 + 25.5, 12);
    // The chat key opens the console: a page three quarters black.
    ASSERT_TRUE(wait_for("console",
                         [&](const e2e_image *i) {
                             return e2e_mean_brightness(i, TX0, TY0, TX1, TY1) < title * 0.6;
                         },
                         {"t"}));
    EXPECT_NEAR(e2e_mean_brightness(&last(), TX0, TY0, TX1, TY1), title * 0.25, 12);
}

// The rev counter sits in the bottom-right corner: a dial of radius 0.25
// of the default view's half height, 56 pixels in a 480-pixel window.
const int DIAL_X = W - 56, DIAL_Y = H - 56;

int in_ring(const e2e_image *img, float r0, float r1, std::function<bool(int, int, int)> keep,
            int *total)
{
    int n = 0, all = 0;
    for (int y = DIAL_Y - (int)r1; y <= DIAL_Y + (int)r1; y++)
        for (int x = DIAL_X - (int)r1; x <= DIAL_X + (int)r1; x++) {
            float d = hypotf((float)(x - DIAL_X), (float)(y - DIAL_Y));
            if (d < r0 || d >= r1 || x < 0 || y < 0 || x >= img->width || y >= img->height)
                continue;
            const unsigned char *p = e2e_pixel(img, x, y);
            all++;
            n += keep(p[0], p[1], p[2]);
        }
    *total = all;
    return n;
}

TEST_F(Overlays, RaceFramesShowTheDialTheGearDigitAndTheMap)
{
    // A race of robots behind the main menu, seen through the first robot's
    // eyes; the recorded frames hold the view and the HUD.
    start({"--track", "rabbithill", "--record-video", "--lock-fps", "32"},
          "MB texture memory used");
    for (int i = 0; i < 600 && e2e_video_frame_count(&r) < 70; i++)
        e2e_wait(&r, 0.1);
    e2e_image frame = {};
    ASSERT_TRUE(e2e_video_frame(&r, 64, &frame));
    seen.push_back(frame);
    names.push_back("race_frame");
    ASSERT_EQ(frame.width, W);
    ASSERT_EQ(frame.height, H);
    int total;
    // The dial's face is dark between its hub and its numbers.
    int dark = in_ring(
        &frame, 19, 29,
        [](int r, int g, int b) {
            return std::max({r, g, b}) < 70;
        },
        &total);
    EXPECT_GT(dark, total * 3 / 4) << dark << " of " << total;
    // Its rim is a light grey ring.
    int rim = in_ring(
        &frame, 53.5f, 55.5f,
        [](int r, int g, int b) { return r > 150 && abs(r - g) < 20 && abs(r - b) < 30; }, &total);
    EXPECT_GT(rim, total * 2 / 3) << rim << " of " << total;
    // The gear digit is yellow on the hub.
    int yellow = in_ring(
        &frame, 0, 18, [](int r, int g, int b) { return r > 200 && g > 150 && b < 120; }, &total);
    EXPECT_GT(yellow, 15);
    // The track map's light sand course hangs from the top right corner, a
    // square of 0.5 / h0 of the half height (112 pixels), and nothing of it
    // lies one map width further left.
    auto sand = [](int r, int g, int b) { return r > 215 && g > 195 && b > 140 && r - b > 40; };
    const int side = 112;
    int corner = e2e_count_pixels(&frame, W - side, 0, W, side, sand);
    int left = e2e_count_pixels(&frame, W - 2 * side, 0, W - side, side, sand);
    EXPECT_GT(corner, 300) << "the map in the corner";
    EXPECT_LT(left, corner / 20) << "the map one width left of the corner";
}

TEST_F(Overlays, MenuRowsAndTheExitScreenLieOverTheHud)
{
    start({"--track", "rabbithill", "--lock-fps", "32"}, "MB texture memory used");
    ASSERT_TRUE(wait_for("main_menu", [](const e2e_image *i) { return row_highlighted(i, 0); }));
    // New Race (row 0, highlighted at start): its first row, the way back,
    // is highlighted one row higher than the main menu's first.
    auto new_race = [](const e2e_image *i) { return lit_at(i, 40) && !row_highlighted(i, 0); };
    ASSERT_TRUE(wait_for("new_race", new_race, {"Return"}));
    // The gate rows 15 to 20 cross the pitboard at the bottom left: under the
    // dimming backdrop and the rows' boxes the white board is grey, and the
    // rows' labels stand out from it.
    const e2e_image *img = &last();
    int board = median_brightness(img, 56, 362, 118, 452);
    EXPECT_LT(board, 150) << "the pitboard shows through the rows undimmed";
    int labels = e2e_count_pixels(img, 56, 362, 118, 452,
                                  [&](int r, int g, int b) { return grey(r, g, b) > board + 30; });
    EXPECT_GT(labels, 200);
    // The track's name lies over the map at the top right.
    int map = median_brightness(img, 420, 33, 520, 47);
    EXPECT_LT(map, 150);
    EXPECT_GT(e2e_count_pixels(img, 420, 33, 520, 47,
                               [&](int r, int g, int b) { return grey(r, g, b) > map + 40; }),
              40);
    // Back to the main menu (row 0 is its way back), down to Quit, and the
    // exit screen's white lines over the race, its riders dimmed behind them.
    ASSERT_TRUE(wait_for("main_again", [](const e2e_image *i) { return row_highlighted(i, 0); },
                         {"Return"}));
    auto exit_screen = [](const e2e_image *i) {
        return !row_highlighted(i, 0) && !row_highlighted(i, 8) &&
               e2e_count_pixels(i, 80, 250, 560, 270, [](int r, int g, int b) {
                   return std::min({r, g, b}) > 240;
               }) > 300;
    };
    ASSERT_TRUE(wait_for(
        "quit_row", [](const e2e_image *i) { return row_highlighted(i, 8); },
        std::vector<std::string>(9, "Down")));
    ASSERT_TRUE(wait_for("exit", exit_screen, {"Return"}));
    EXPECT_LT(median_brightness(&last(), 80, 250, 560, 270), 160);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
}

} // namespace
