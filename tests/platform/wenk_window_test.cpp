// The window under a real X server, with and without the message thread:
// client size, the GL context's buffers, frames, a real key press arriving
// as its scan code, the close box and SIGINT giving one close event each,
// mode switches, and no frames while the window is hidden or minimised.
// Skipped without a display.
#include "platform/wenk.h"
#include "platform/wenk_private.h"

#include <gtest/gtest.h>

#include <functional>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "platform_test_util.h"
#include "tests/support/ts_need.h"

namespace {

// Pumps until the frame has the size or about two seconds have passed.
bool frame_reaches(wenk_window *w, int width, int height)
{
    for (int tries = 0; tries < 200; tries++) {
        wenk_pump_messages(w);
        wenk_frame *f = wenk_begin_frame(w);
        bool same = f && f->width == width && f->height == height;
        if (f)
            wenk_end_frame(w);
        if (same)
            return true;
        wenk_sleep(0, 10000, nullptr, nullptr);
    }
    return false;
}

// Runs body on a GL window of the size and flags opened on the opening
// thread, then on another one with a message thread; closes each after.
void on_either_thread(int width, int height, int flags,
                      const std::function<void(wenk_window *, bool)> &body)
{
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "message thread" : "opening thread");
        wenk_window *w =
            platform_open_window(threaded ? "[threaded:yes]" : "", width, height, flags);
        ASSERT_NE(w, nullptr);
        body(w, threaded);
        wenk_gl_close(w);
    }
}

void keys_reach_the_window(wenk_window *w)
{
    int s0 = 0, us0 = 0, s1 = 0, us1 = 0;
    wenk_time(&s0, &us0);
    ASSERT_TRUE(platform_x11_key(platform_x11_window(w), 'a'));
    std::vector<seen_event> keys = platform_collect(w, 3);
    wenk_time(&s1, &us1);
    EXPECT_TRUE(platform_has(keys, 0x101e, 1));
    EXPECT_TRUE(platform_has(keys, 0x101e, 0));
    EXPECT_TRUE(platform_has(keys, 'a', 1));
    for (auto &e : keys) {
        EXPECT_TRUE(wenk_time_no_later((unsigned)s0, (unsigned)us0, e.s, e.us));
        EXPECT_TRUE(wenk_time_no_later(e.s, e.us, (unsigned)s1, (unsigned)us1));
    }
    EXPECT_STREQ(wenk_key_name(w, 0x101e), "A");
}

TEST(WenkWindow, GlWindowFramesKeysAndClose)
{
    TS_NEED(platform_have_display(), "no display");
    on_either_thread(320, 240, 24, [&](wenk_window *w, bool threaded) {
        EXPECT_EQ((wenk_window_mode(w) & WENK_MODE_THREAD) != 0, threaded);
        EXPECT_EQ(w->window_thread != w->main_thread, threaded);

        wenk_frame *f = platform_wait_frame(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->width, 320);
        EXPECT_EQ(f->height, 240);
        EXPECT_EQ(f->pixels, nullptr);
        int dbl = 0, depth = 0, red = 0, green = 0, blue = 0;
        SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &dbl);
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
        SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
        SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
        SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
        EXPECT_EQ(dbl, 1);
        EXPECT_GE(depth, 16);
        EXPECT_GE(red, 8);
        EXPECT_GE(green, 8);
        EXPECT_GE(blue, 8);
        EXPECT_NE(wenk_gl_proc("glClear"), nullptr);
        EXPECT_EQ(wenk_end_frame(w), 1);

        // No frame while a mode switch is in progress.
        w->busy = 1;
        EXPECT_EQ(wenk_begin_frame(w), nullptr);
        w->busy = 0;
        ASSERT_NE(wenk_begin_frame(w), nullptr);
        EXPECT_EQ(wenk_end_frame(w), 1);

        keys_reach_the_window(w);

        // SIGINT and SIGTERM ask the window to close instead of killing the
        // program, so the orderly shutdown can run.
        for (int sig : {SIGINT, SIGTERM}) {
            raise(sig);
            std::vector<seen_event> closes = platform_collect(w, 1);
            EXPECT_TRUE(platform_has(closes, WENK_EVENT_CLOSE, 1)) << "signal " << sig;
        }
    });
}

TEST(WenkWindow, CloseBoxGivesOneCloseEvent)
{
    TS_NEED(platform_have_display(), "no display");
    // A click just after the window took the focus counts too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    on_either_thread(200, 150, 24, [&](wenk_window *w, bool) {
        ASSERT_NE(platform_wait_frame(w), nullptr);
        wenk_end_frame(w);
        unsigned long x = platform_x11_window(w);
        ASSERT_NE(x, 0u);
        // The click that follows the close box comes after everything the close
        // box gave.
        for (int close = 0; close < 2; close++) {
            ASSERT_TRUE(platform_x11_close_box(x));
            ASSERT_TRUE(platform_x11_click(x));
            std::vector<seen_event> seen = platform_collect_until(w, WENK_MOUSE_LEFT, 0);
            ASSERT_TRUE(platform_has(seen, WENK_MOUSE_LEFT, 0)) << "close " << close;
            EXPECT_EQ(platform_count(seen, WENK_EVENT_CLOSE, 1), 1) << "close " << close;
        }
        // The window stays: the game decides whether to quit.
        EXPECT_TRUE(platform_frame_comes(w, true));
    });
}

TEST(WenkWindow, HiddenOrMinimisedWindowGivesNoFrame)
{
    TS_NEED(platform_have_display(), "no display");
    on_either_thread(200, 150, 24, [&](wenk_window *w, bool) {
        ASSERT_TRUE(platform_frame_comes(w, true));
        unsigned long x = platform_x11_window(w);
        // Unmapped by the X server, as a window manager hides a minimised one.
        ASSERT_TRUE(platform_x11_map(x, false));
        EXPECT_TRUE(platform_frame_comes(w, false));
        ASSERT_TRUE(platform_x11_map(x, true));
        EXPECT_TRUE(platform_frame_comes(w, true));
        // Minimised while still mapped, then restored.
        ASSERT_TRUE(platform_push_window_event(w, SDL_WINDOWEVENT_MINIMIZED));
        EXPECT_TRUE(platform_frame_comes(w, false));
        ASSERT_TRUE(platform_push_window_event(w, SDL_WINDOWEVENT_RESTORED));
        EXPECT_TRUE(platform_frame_comes(w, true));
    });
}

// Pumps until the window system has the window in full screen (want) or
// not, within about two seconds.
bool fullscreen_reaches(wenk_window *w, bool want)
{
    for (int tries = 0; tries < 200; tries++) {
        wenk_pump_messages(w);
        bool on = SDL_GetWindowFlags((SDL_Window *)w->handle) & SDL_WINDOW_FULLSCREEN;
        if (on == want)
            return true;
        wenk_sleep(0, 10000, nullptr, nullptr);
    }
    return false;
}

TEST(WenkWindow, FullScreenAndBack)
{
    TS_NEED(platform_have_display(), "no display");
    on_either_thread(320, 240, 24, [&](wenk_window *w, bool) {
        ASSERT_TRUE(frame_reaches(w, 320, 240));
        const wenk_display_mode *desk = wenk_list_modes();
        ASSERT_NE(desk, nullptr);
        // No listed mode is at least this size but the desktop's (the first).
        EXPECT_EQ(
            wenk_request_mode(w, desk[0].width - 1, desk[0].height - 1, WENK_WINDOW_FULLSCREEN), 1);
        EXPECT_TRUE(fullscreen_reaches(w, true));
        // A window manager grants the desktop's size; without one the X
        // server keeps the window's. Either way the frame covers the window
        // as it really is, never a size it did not get.
        int xw = 0, xh = 0;
        ASSERT_TRUE(platform_x11_size(platform_x11_window(w), &xw, &xh));
        EXPECT_TRUE(frame_reaches(w, xw, xh)) << xw << "x" << xh;
        EXPECT_TRUE(wenk_window_mode(w) & WENK_MODE_FULLSCREEN);
        EXPECT_EQ(w->fullscreen_width, desk[0].width);
        wenk_request_mode(w, 400, 300, 0);
        EXPECT_TRUE(frame_reaches(w, 400, 300));
        EXPECT_FALSE(wenk_window_mode(w) & WENK_MODE_FULLSCREEN);
    });
}

TEST(WenkWindow, ResizeFromOutsideReachesTheFrame)
{
    TS_NEED(platform_have_display(), "no display");
    on_either_thread(320, 240, 24, [&](wenk_window *w, bool) {
        ASSERT_TRUE(frame_reaches(w, 320, 240));
        ASSERT_TRUE(platform_x11_resize(platform_x11_window(w), 250, 180));
        EXPECT_TRUE(frame_reaches(w, 250, 180));
        EXPECT_EQ(w->busy, 0);
    });
}

// Without a window manager every new window on the display takes the
// focus, also those of other tests: only the focus changes this test makes
// (marked) reach the window.
const Sint32 k_test_focus = 0x7e57;

int keep_test_focus_only(void *, SDL_Event *e)
{
    bool focus = e->type == SDL_WINDOWEVENT && (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                                e->window.event == SDL_WINDOWEVENT_FOCUS_LOST);
    return !focus || e->window.data1 == k_test_focus;
}

bool push_focus(wenk_window *w, bool gained)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID((SDL_Window *)w->handle);
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.data1 = k_test_focus;
    return SDL_PushEvent(&e) == 1;
}

TEST(WenkWindow, FullScreenGivesTheDisplayBackWhileTheFocusIsElsewhere)
{
    TS_NEED(platform_have_display(), "no display");
    SDL_SetEventFilter(keep_test_focus_only, nullptr);
    // At the desktop's size: without a window manager the X server never
    // gives a full-screen window more than the size it was made at.
    on_either_thread(0, 0, 24 | WENK_WINDOW_FULLSCREEN, [&](wenk_window *w, bool) {
        const wenk_display_mode *desk = wenk_list_modes();
        ASSERT_TRUE(frame_reaches(w, desk[0].width, desk[0].height));
        ASSERT_TRUE(fullscreen_reaches(w, true));
        ASSERT_TRUE(push_focus(w, false));
        EXPECT_TRUE(fullscreen_reaches(w, false));               // the desktop's mode again
        EXPECT_TRUE(wenk_window_mode(w) & WENK_MODE_FULLSCREEN); // still wanted
        ASSERT_TRUE(push_focus(w, true));
        EXPECT_TRUE(fullscreen_reaches(w, true));
        EXPECT_TRUE(frame_reaches(w, desk[0].width, desk[0].height));
        // A windowed window keeps its mode whatever the focus does.
        wenk_request_mode(w, 300, 200, 0);
        ASSERT_TRUE(frame_reaches(w, 300, 200));
        ASSERT_TRUE(push_focus(w, false));
        ASSERT_TRUE(push_focus(w, true));
        ASSERT_TRUE(platform_events_handled(w));
        EXPECT_TRUE(frame_reaches(w, 300, 200));
        EXPECT_FALSE(SDL_GetWindowFlags((SDL_Window *)w->handle) & SDL_WINDOW_FULLSCREEN);
    });
    SDL_SetEventFilter(nullptr, nullptr);
}

TEST(WenkWindow, MessageThreadLogsItsLife)
{
    TS_NEED(platform_have_display(), "no display");
    std::string log = ts_temp_dir("platform") + "/run.log";
    wenk_window *w = platform_open_window("[threaded:yes]", 200, 150, 24, log);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(platform_frame_comes(w, true));
    wenk_gl_close(w);
    std::string text = ts_read_file(log);
    size_t at = 0;
    for (const char *line :
         {" threaded: [yes]\n", "Starting message processing thread\n", "Creating window\n",
          "Creating OpenGL context\n", "Deleting OpenGL context\n", "Setting close flag\n",
          "Destroying window\n", "Window shutdown complete\n",
          "Message processing thread done\n"}) {
        size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << text;
        if (found != std::string::npos)
            at = found;
    }
    unsetenv("WENK_LOGFILE");
    wenk_log_reset();
}

TEST(WenkWindow, ModeListEndsWithZeroRow)
{
    TS_NEED(platform_have_display(), "no display");
    const wenk_display_mode *m = wenk_list_modes();
    ASSERT_NE(m, nullptr);
    int n = 0;
    while (m[n].width || m[n].height || m[n].bits)
        n++;
    EXPECT_GE(n, 1);
    EXPECT_EQ(wenk_list_modes(), m);
}

TEST(WenkWindow, ModeChoice)
{
    const wenk_display_mode modes[] = {
        {1024, 768, 24}, {1280, 720, 24}, {800, 600, 24}, {1100, 692, 24}, {0, 0, 0}};
    struct {
        int w, h, ok, want_w, want_h;
    } cases[] = {
        {1000, 700, 1, 1024, 768}, // excess 92 against 300 (1100x692 is too low)
        {800, 600, 1, 800, 600},   {2000, 2000, 0, 0, 0}, // larger than every mode: the desktop's
        {1024, 700, 1, 1024, 768}, {1100, 650, 1, 1100, 692}, // 42 beats 1280x720's 250
    };
    for (auto &c : cases) {
        wenk_display_mode out = {0, 0, 0};
        EXPECT_EQ(wenk_choose_mode(modes, c.w, c.h, &out), c.ok) << c.w << "x" << c.h;
        EXPECT_EQ(out.width, c.want_w);
        EXPECT_EQ(out.height, c.want_h);
    }
    const wenk_display_mode ties[] = {{1100, 800, 24}, {1000, 900, 24}, {0, 0, 0}};
    wenk_display_mode out;
    ASSERT_TRUE(wenk_choose_mode(ties, 900, 700, &out));
    EXPECT_EQ(out.width, 1100); // equal excess: the first listed
}

} // namespace
