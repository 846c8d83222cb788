// Robots leaving the starting gate in the real game: a race of the default
// line-up's robots started from the New Race menu with the keys, recorded,
// and read back from the demo, whose frames are the riders' packed states
// (frame position as three 24-bit fractions of the track's extent).
#include <gtest/gtest.h>

#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace {

const double limit = 240;
const int kStateSize = 39, kTicksPerSecond = 128;

// The track's world size (ft) from the head of its "terrain.hf": the level
// count n and the cell size c give 2^(n + 1) cells of c; 0 when unreadable.
double world_size(const std::string &track) {
  std::string hf = e2e_read_file(std::string(TRELVANE_DATA_DIR) + "/" + track + "/terrain.hf");
  int levels = 0;
  double cell = 0;
  if (sscanf(hf.substr(0, 64).c_str(), "%d %lf", &levels, &cell) != 2 || levels < 1 || levels > 16)
    return 0;
  return (double)(1 << (levels + 1)) * cell;
}

// A recorded demo: the header's rider count and gate-drop tick, and the
// body of frames.
struct demo {
  int riders = 0, drop = 0;
  std::string body;
  int frames() const { return riders > 0 ? (int)(body.size() / ((size_t)riders * kStateSize)) : 0; }
  // Frame position (x, z) of rider i after tick k, in ft of a track of size s.
  void position(int k, int i, double s, double out[2]) const {
    const unsigned char *p = (const unsigned char *)body.data() + ((size_t)k * riders + i) * kStateSize;
    for (int a = 0; a < 2; a++) {
      const unsigned char *f = p + 6 * a;
      out[a] = (double)(f[0] | f[1] << 8 | f[2] << 16) / 16777215.0 * s;
    }
  }
};

// Parses the header lines ("QZ05 R length laps drop", the track, two lines
// per rider); 0 when the file is not a whole header yet.
int read_demo(const std::string &bytes, demo *d) {
  size_t at = 0;
  auto line = [&](std::string *out) {
    size_t e = bytes.find('\n', at);
    if (e == std::string::npos)
      return 0;
    *out = bytes.substr(at, e - at);
    at = e + 1;
    return 1;
  };
  std::string first, track, s;
  int length, laps;
  if (!line(&first) || sscanf(first.c_str(), "QZ05 %d %d %d %d", &d->riders, &length, &laps, &d->drop) != 4 ||
      d->riders < 1 || d->riders > 160 || !line(&track))
    return 0;
  for (int i = 0; i < 2 * d->riders; i++)
    if (!line(&s))
      return 0;
  d->body = bytes.substr(at);
  return 1;
}

// The default line-up's gates (18 to 23) all robots, every other gate empty,
// the race recorded.
std::string robots_config() {
  std::string c = "video_mode=Windowed\ntrack=rabbithill\nrecord=Yes\n";
  char row[32];
  for (int i = 0; i < 40; i++) {
    snprintf(row, sizeof row, "slot%02d=%s\n", i, i >= 17 && i <= 22 ? "Robot" : "Empty");
    c += row;
  }
  return c;
}

class RobotStart : public e2e_windowed_test {};

TEST_F(RobotStart, EveryRobotIsFarFromItsGateThirtySecondsAfterTheDrop) {
  double size = world_size("rabbithill");
  ASSERT_GT(size, 0);
  e2e_write_file(e2e_user_file(&r, "config"), robots_config());
  ASSERT_TRUE(e2e_start(&r, {"--width", "64", "--height", "48", "--nosound", "--warp"}));
  unsigned long w = e2e_find_window(&r, 60);
  ASSERT_NE(w, 0u) << e2e_log(&r);
  ASSERT_TRUE(e2e_wait_log(&r, "GL_VERSION", 60)) << e2e_log(&r);
  e2e_wait(&r, 0.5);
  // Main menu: New Race; New Race: down to Start.
  for (const char *k : {"Return", "Down", "Return"}) {
    EXPECT_TRUE(e2e_send_keys(w, {k}));
    e2e_wait(&r, 0.3);
  }
  // Frames are flushed every tick: wait for the one 30 s after the drop.
  std::string path = e2e_user_file(&r, "demos/default.qzdemo");
  demo d;
  for (int i = 0; i < limit * 10; i++) {
    if (read_demo(e2e_read_file(path), &d) && d.frames() > d.drop + 30 * kTicksPerSecond)
      break;
    if (e2e_wait(&r, 0.1))
      break;
  }
  EXPECT_EQ(e2e_stop(&r, SIGTERM), 0) << e2e_stderr(&r);
  ASSERT_EQ(d.riders, 6) << e2e_log(&r);
  int last = d.drop + 30 * kTicksPerSecond;
  ASSERT_GT(d.frames(), last) << e2e_log(&r);
  for (int i = 0; i < d.riders; i++) {
    double a[2], b[2];
    d.position(0, i, size, a);
    d.position(last, i, size, b);
    EXPECT_GT(hypot(b[0] - a[0], b[1] - a[1]), 300) << "robot " << i;
  }
}

}  // namespace
