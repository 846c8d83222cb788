// Full screen chosen mid-run as a player does it (Graphics/Sound Setup, the
// Video Mode, Switch To Selected Mode Now): under a window manager the
// window takes the whole screen and the frames are laid out for it; without
// one the X server keeps the window's size and the frames keep to that, not
// to the mode's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_frames.h"
#include "e2e_run.h"
#include "tests/support/ts_need.h"

namespace {

const double limit = 120;
const int SW = 640, SH = 480; // the screen, and so the one display mode

// The newest whole recorded frame's size; 1 when there is one.
int newest_frame_size(const e2e_run *r, int *w, int *h)
{
    e2e_image img = {};
    int n = e2e_video_frame_count(r);
    if (n < 1 || !e2e_video_frame(r, n - 1, &img))
        return 0;
    *w = img.width, *h = img.height;
    return 1;
}

class FullScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        TS_NEED(e2e_have_display(), "no DISPLAY");
        ASSERT_TRUE(e2e_display_open(&display, SW, SH)) << "Xvfb did not start";
        opened = 1;
        e2e_prepare(&r, 1);
    }
    void TearDown() override
    {
        if (!opened)
            return;
        e2e_finish(&r);
        e2e_display_close(&display);
    }
    // Starts a race behind the main menu in a 320 x 240 window, switches to
    // the screen's mode with the menu keys, and checks the window's and the
    // newest frame's size against the one wanted.
    void switch_and_check(int want_w, int want_h)
    {
        // A slow frame rate keeps the recorded video small.
        ASSERT_TRUE(e2e_start(&r, {"--width", "320", "--height", "240", "--nosound", "--track",
                                   "rabbithill", "--record-video", "--lock-fps", "8"}));
        ASSERT_TRUE(e2e_wait_log(&r, "MB texture memory used", limit)) << e2e_log(&r);
        unsigned long window = e2e_find_window(&r, limit);
        ASSERT_NE(window, 0u);
        // The main menu is open at start; the menu reads one key per frame.
        std::vector<std::string> keys(6, "Down");
        keys.push_back("Return"); // Graphics/Sound Setup
        keys.insert(keys.end(), 6, "Down");
        keys.insert(keys.end(), {"Right", "Down", "Return"}); // the screen's mode, switch
        for (const std::string &k : keys) {
            EXPECT_TRUE(e2e_send_keys(window, {k}));
            e2e_wait(&r, 0.4);
        }
        int xw = 0, xh = 0, fw = 0, fh = 0;
        std::string title;
        for (int i = 0; i < 40; i++) {
            e2e_wait(&r, 0.25);
            if (e2e_window_info(window, &xw, &xh, &title) && newest_frame_size(&r, &fw, &fh) &&
                xw == want_w && fw == want_w)
                break;
        }
        EXPECT_EQ(xw, want_w);
        EXPECT_EQ(xh, want_h);
        EXPECT_EQ(fw, xw) << "the frame is laid out for the window's own size";
        EXPECT_EQ(fh, xh);
        ASSERT_TRUE(e2e_close_window(window));
        ASSERT_TRUE(e2e_wait(&r, limit));
        EXPECT_NE(ts_read_file(e2e_user_file(&r, "config")).find("video_mode=640x480"),
                  std::string::npos)
            << "the mode was switched";
    }
    e2e_display display = {};
    int opened = 0;
    e2e_run r;
};

} // namespace

TEST_F(FullScreen, UnderAWindowManagerTheWindowFillsTheScreen)
{
    ASSERT_TRUE(e2e_display_start_wm(&display)) << "evilwm did not start";
    switch_and_check(SW, SH);
}

TEST_F(FullScreen, WithoutOneTheFramesKeepToTheWindowsOwnSize) { switch_and_check(320, 240); }
