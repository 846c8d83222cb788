// What the real game shows where a player looks for it: a points-series
// race announced by its event's name (wider than the track's), and the
// editor's tile swatch showing the tile, not a white square. The recorded
// frames hold the view and the HUD; the editor is read from the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "e2e_frames.h"

namespace {

const double limit = 120;
const int W = 640, H = 480; // the default window size

// The width in pixels of the white text that frame a shows and frame b does
// not, in rows y0..y1; 0 when there is none.
int text_width(const e2e_image &a, const e2e_image &b, int y0, int y1)
{
    int left = a.width, right = -1;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < a.width; x++) {
            const unsigned char *p = e2e_pixel(&a, x, y), *q = e2e_pixel(&b, x, y);
            int white = std::min({p[0], p[1], p[2]}) > 200;
            if (white && abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2]) > 90)
                left = x < left ? x : left, right = x > right ? x : right;
        }
    return right < left ? 0 : right - left + 1;
}

class HudFrames : public e2e_windowed_test {
protected:
    void TearDown() override
    {
        if (HasFailure())
            for (size_t i = 0; i < seen.size(); i++)
                e2e_save_ppm(&seen[i], "hud_frames_test_" + std::to_string(i) + ".ppm");
        e2e_windowed_test::TearDown();
    }
    std::vector<e2e_image> seen;
};

} // namespace

TEST_F(HudFrames, SeriesRaceIsAnnouncedByItsEventsName)
{
    // Frames are recorded only once a race runs: the first is the event's.
    ASSERT_NE(e2e_launch(&r, {"--record-video", "--lock-fps", "32", "--nosound"}, "GL_VERSION"), 0u)
        << e2e_log(&r);
    // Points Series, the first series, Enter Next Event ("Rabbit Hill
    // Opener", 3 laps).
    EXPECT_TRUE(e2e_keys(&r, {"Down", "Down", "Return", "Down", "Return", "Down", "Return"}));
    for (int i = 0; i < 600 && e2e_video_frame_count(&r) < 130; i++)
        e2e_wait(&r, 0.1);
    // Before the gate drops the player's view stands still: half a second in
    // the title is shown, at 4 s it is gone.
    e2e_image shown = {}, gone = {};
    ASSERT_TRUE(e2e_video_frame(&r, 16, &shown));
    ASSERT_TRUE(e2e_video_frame(&r, 128, &gone));
    seen = {shown, gone};
    ASSERT_EQ(shown.width, W);
    // The name on the line above the centre, the race length below it.
    int name = text_width(shown, gone, H / 2 - 30, H / 2);
    int length = text_width(shown, gone, H / 2, H / 2 + 30);
    ASSERT_GT(length, 20) << "no race length under the title";
    // "Rabbit Hill Opener" is three times as wide as "3 laps"; the track's
    // own "Rabbit Hill" would be under twice as wide.
    EXPECT_GT(name, length * 5 / 2) << name << " against " << length;
}

TEST_F(HudFrames, EditorSwatchShowsTheTile)
{
    unsigned long window =
        e2e_launch(&r, {"--nosound", "--editor", "--track", "tinytrack"}, "MB texture memory used");
    ASSERT_NE(window, 0u) << e2e_log(&r);
    EXPECT_TRUE(e2e_keys(&r, {"Escape"})); // the main menu is open at start
    // The camera cycle reaches the editor; its save key proves it is there.
    ASSERT_TRUE(e2e_editor_save(&r, window, e2e_user_file(&r, "tinytrack/edinfo")));
    // The panel's unit is 1/64 of the window height: the Tilemap Edit button
    // (the 15th row, rows 1.5 units apart from 0.5 down) and, in that mode,
    // the swatch 4 units square from (1, 38).
    const float u = H / 64.0f;
    e2e_image img = {};
    int x0 = (int)(1.5f * u), x1 = (int)(4.5f * u), y0 = (int)(38.5f * u), y1 = (int)(41.5f * u);
    int n = (x1 - x0) * (y1 - y0), white = 0;
    double swatch = 0, beside = 0;
    for (int tries = 0; tries < 10; tries++) {
        EXPECT_TRUE(e2e_click(window, (int)(5 * u), (int)((0.5f + 14 * 1.5f + 0.75f) * u)));
        e2e_wait(&r, 0.5);
        if (!e2e_grab_window(window, &img))
            continue;
        white = e2e_count_pixels(&img, x0, y0, x1, y1,
                                 [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; });
        swatch = e2e_mean_brightness(&img, x0, y0, x1, y1);
        // The same rows further right: the view under the half-black panel.
        beside = e2e_mean_brightness(&img, x0 + (int)(6 * u), y0, x1 + (int)(6 * u), y1);
        if (swatch > beside * 1.3)
            break;
    }
    seen = {img};
    EXPECT_LT(white, n / 10) << "a white square";
    // Drawn in the tile's own colours, not darkened by the panel.
    EXPECT_GT(swatch, beside * 1.3) << swatch << " against " << beside;
    ASSERT_TRUE(e2e_close_window(window));
    ASSERT_TRUE(e2e_wait(&r, limit));
}
