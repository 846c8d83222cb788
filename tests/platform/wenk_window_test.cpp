// The window under a real X server: client size, the GL context's buffers,
// frames, a real key press arriving as its scan code, and the close event
// that SIGINT gives. Skipped without a display.
#include "platform/wenk.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

struct seen_event {
  int code, down;
  unsigned s, us;
};

// Pumps until want events have arrived or about two seconds have passed.
std::vector<seen_event> collect(wenk_window *w, size_t want) {
  std::vector<seen_event> seen;
  for (int tries = 0; tries < 200 && seen.size() < want; tries++) {
    seen_event e;
    while (wenk_next_event_timed(w, &e.code, &e.down, &e.s, &e.us))
      seen.push_back(e);
    if (seen.size() < want)
      wenk_sleep(0, 10000, nullptr, nullptr);
  }
  return seen;
}

wenk_frame *wait_frame(wenk_window *w) {
  for (int tries = 0; tries < 300; tries++) {
    wenk_pump_messages(w);
    wenk_frame *f = wenk_begin_frame(w);
    if (f)
      return f;
    wenk_sleep(0, 10000, nullptr, nullptr);
  }
  return nullptr;
}

bool has(const std::vector<seen_event> &v, int code, int down) {
  for (auto &e : v)
    if (e.code == code && e.down == down)
      return true;
  return false;
}

TEST(WenkWindow, GlWindowFramesKeysAndClose) {
  if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
    GTEST_SKIP() << "no display";
  setenv("TRELVANE_NO_MESSAGE_BOX", "1", 1);
  wenk_window *w = wenk_gl_open("wenk window test", 320, 240, 24, 0, 16, 0, 0);
  ASSERT_NE(w, nullptr);

  wenk_frame *f = wait_frame(w);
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

  // A real key press from the X server.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo((SDL_Window *)w->handle, &info));
  if (system("command -v xdotool >/dev/null 2>&1") == 0) {
    int s0 = 0, us0 = 0, s1 = 0, us1 = 0;
    wenk_time(&s0, &us0);
    char cmd[128];
    snprintf(cmd, sizeof cmd, "xdotool key --window %lu a", (unsigned long)info.info.x11.window);
    ASSERT_EQ(system(cmd), 0);
    std::vector<seen_event> keys = collect(w, 3);
    wenk_time(&s1, &us1);
    EXPECT_TRUE(has(keys, 0x101e, 1));
    EXPECT_TRUE(has(keys, 0x101e, 0));
    EXPECT_TRUE(has(keys, 'a', 1));
    for (auto &e : keys) {
      EXPECT_TRUE(wenk_time_no_later((unsigned)s0, (unsigned)us0, e.s, e.us));
      EXPECT_TRUE(wenk_time_no_later(e.s, e.us, (unsigned)s1, (unsigned)us1));
    }
    EXPECT_STREQ(wenk_key_name(w, 0x101e), "A");
  }

  // SIGINT and SIGTERM ask the window to close instead of killing the
  // program, so the orderly shutdown can run.
  for (int sig : {SIGINT, SIGTERM}) {
    raise(sig);
    std::vector<seen_event> closes = collect(w, 1);
    EXPECT_TRUE(has(closes, WENK_EVENT_CLOSE, 1)) << "signal " << sig;
  }
  wenk_gl_close(w);
}

// Pumps until the frame has the size or about two seconds have passed.
bool frame_reaches(wenk_window *w, int width, int height) {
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

TEST(WenkWindow, FullScreenAndBack) {
  if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
    GTEST_SKIP() << "no display";
  wenk_window *w = wenk_gl_open("wenk mode test", 320, 240, 24, 0, 16, 0, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(frame_reaches(w, 320, 240));
  const wenk_display_mode *desk = wenk_list_modes();
  ASSERT_NE(desk, nullptr);
  // No listed mode is at least this size but the desktop's (the first).
  EXPECT_EQ(wenk_request_mode(w, desk[0].width - 1, desk[0].height - 1, WENK_WINDOW_FULLSCREEN), 1);
  EXPECT_TRUE(frame_reaches(w, desk[0].width, desk[0].height));
  EXPECT_TRUE(w->mode_flags & WENK_MODE_FULLSCREEN);
  EXPECT_EQ(w->fullscreen_width, desk[0].width);
  wenk_request_mode(w, 400, 300, 0);
  EXPECT_TRUE(frame_reaches(w, 400, 300));
  EXPECT_FALSE(w->mode_flags & WENK_MODE_FULLSCREEN);
  wenk_gl_close(w);
}

TEST(WenkWindow, ModeListEndsWithZeroRow) {
  if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
    GTEST_SKIP() << "no display";
  const wenk_display_mode *m = wenk_list_modes();
  ASSERT_NE(m, nullptr);
  int n = 0;
  while (m[n].width || m[n].height || m[n].bits)
    n++;
  EXPECT_GE(n, 1);
  EXPECT_EQ(wenk_list_modes(), m);
}

TEST(WenkWindow, ModeChoice) {
  const wenk_display_mode modes[] = {{1024, 768, 24}, {1280, 720, 24}, {800, 600, 24},
                                     {1100, 692, 24}, {0, 0, 0}};
  struct {
    int w, h, ok, want_w, want_h;
  } cases[] = {
      {1000, 700, 1, 1024, 768}, // excess 92 against 300 (1100x692 is too low)
      {800, 600, 1, 800, 600},
      {2000, 2000, 0, 0, 0},     // larger than every mode: the desktop's
      {1024, 700, 1, 1024, 768},
      {1100, 650, 1, 1100, 692}, // 42 beats 1280x720's 250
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
