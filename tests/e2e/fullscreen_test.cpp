// Full screen chosen mid-run as a player does it (Graphics/Sound Setup, the
// Video Mode, Switch To Selected Mode Now): under a window manager the
// window takes the whole screen and the frames are laid out for it; without
// one the X server keeps the window's size and the frames keep to that, not
// to the mode's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "e2e_frames.h"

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

class FullScreen : public e2e_windowed_test {
protected:
    FullScreen() { screen_w = SW, screen_h = SH; }
    // Starts a race behind the main menu in a 320 x 240 window, switches to
    // the screen's mode with the menu keys, and checks the window's and the
    // newest frame's size against the one wanted.
    void switch_and_check(int want_w, int want_h)
    {
        // A slow frame rate keeps the recorded video small.
        unsigned long window =
            e2e_launch(&r,
                       {"--width", "320", "--height", "240", "--nosound", "--track", "rabbithill",
                        "--record-video", "--lock-fps", "8"},
                       "MB texture memory used");
        ASSERT_NE(window, 0u) << e2e_log(&r);
        // The main menu is open at start.
        std::vector<std::string> keys(6, "Down");
        keys.push_back("Return"); // Graphics/Sound Setup
        keys.insert(keys.end(), 6, "Down");
        keys.insert(keys.end(), {"Right", "Down", "Return"}); // the screen's mode, switch
        EXPECT_TRUE(e2e_keys(&r, keys));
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
};

} // namespace

TEST_F(FullScreen, UnderAWindowManagerTheWindowFillsTheScreen)
{
    ASSERT_TRUE(e2e_display_start_wm(&display)) << "evilwm did not start";
    switch_and_check(SW, SH);
}

TEST_F(FullScreen, WithoutOneTheFramesKeepToTheWindowsOwnSize) { switch_and_check(320, 240); }
