// Network races as players meet them: our race server on 127.0.0.1 and
// real games joined to it, each with a fresh per-user folder and a demo
// recording to read the race back. Players ride one at a time (the
// display's keyboard focus is shared), steered by their keys from what
// their own view prints.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_demo.h"
#include "e2e_net.h"

namespace {

const double limit = 120;

struct player {
  e2e_run run;
  unsigned long window = 0;
};

class NetPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e_have_display())
      GTEST_SKIP() << "no DISPLAY";
  }
  void TearDown() override {
    for (player &p : players)
      e2e_finish(&p.run);
    if (server.pid > 0 || !server.home.empty())
      e2e_server_finish(&server);
  }
  void serve(const std::vector<std::string> &args) {
    ASSERT_TRUE(e2e_server_start(&server, args)) << e2e_server_log(&server);
  }
  // A player with the given settings lines, joined with --connect unless
  // connect is 0; extra options go to the game.
  player &join(const std::string &config, int connect = 1, const std::vector<std::string> &extra = {}) {
    players.emplace_back();
    player &p = players.back();
    e2e_net_prepare(&p.run, "record=Yes\n" + config);
    std::vector<std::string> args = {"--width", "160", "--height", "120", "--nosound", "--print-orientation"};
    if (connect) {
      args.push_back("--connect");
      args.push_back(e2e_server_target(&server));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_TRUE(e2e_start(&p.run, args));
    p.window = e2e_find_window(&p.run, 60);
    EXPECT_NE(p.window, 0u) << e2e_log(&p.run);
    return p;
  }
  // Menu keys one at a time: the menu reads one key per frame.
  void keys(player &p, const std::vector<std::string> &names) {
    for (const std::string &k : names) {
      EXPECT_TRUE(e2e_send_keys(p.window, {k}));
      e2e_wait(&p.run, 0.3);
    }
  }
  // Types a line into the console and closes it again.
  void console(player &p, const std::string &line) {
    keys(p, {"t"});
    std::vector<std::string> chars;
    for (char c : line)
      chars.push_back(c == ' ' ? "space" : c == '/' ? "slash" : c == ':' ? "colon" : c == '.' ? "period"
                                                                                          : std::string(1, c));
    for (const std::string &k : chars)
      EXPECT_TRUE(e2e_send_keys(p.window, {k}));
    keys(p, {"Return", "Escape"});
  }
  // Rides the player round the course until the server counts his finish.
  int ride_to_finish(player &p, int slot, const char *track, int laps) {
    std::string line = "Slot " + std::to_string(slot) + " finished";
    return e2e_ride(&p.run, p.window, e2e_course(TRELVANE_DATA_DIR, track, laps),
                    [&] { return e2e_server_count(&server, line.c_str()) > 0; }, limit * 2);
  }
  e2e_server server;
  std::vector<player> players;
};

// Gate times the server logged: slot -> list of (gate, seconds after the drop).
std::map<int, std::vector<std::pair<int, double>>> server_gates(const std::string &log) {
  std::map<int, std::vector<std::pair<int, double>>> out;
  size_t at = 0;
  for (size_t n; (n = log.find('\n', at)) != std::string::npos; at = n + 1) {
    int slot, gate;
    double t;
    if (sscanf(log.c_str() + at, "Slot %d gate %d at %lf s", &slot, &gate, &t) == 3)
      out[slot].push_back({gate, t});
  }
  return out;
}

// The per-gate times of "@results.txt", one list per finished rider in
// results order.
std::vector<std::vector<double>> result_gates(const std::string &results) {
  std::vector<std::vector<double>> out;
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t n; (n = results.find("\r\n", at)) != std::string::npos; at = n + 2)
    lines.push_back(results.substr(at, n - at));
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    int count;
    if (!lines[i].empty() || sscanf(lines[i + 1].c_str(), "%d", &count) != 1 || lines[i + 1].find('|') != std::string::npos)
      continue;
    std::vector<double> gates;
    for (size_t k = i + 2; k < lines.size() && (int)gates.size() < count && !lines[k].empty(); k++) {
      const char *p = lines[k].c_str();
      double t;
      int used;
      while (sscanf(p, "%lf%n", &t, &used) == 1) {
        gates.push_back(t);
        p += used;
      }
    }
    out.push_back(gates);
  }
  return out;
}

// With fake lag and loss on what the client receives, a race still runs
// to its finish.
TEST_F(NetPlay, FakeLagAndLossStillRaceToTheFinish) {
  serve({"--track", "tinytrack", "--laps", "1", "--start-delay", "6", "--results-time", "600", "--exit-after", "60"});
  player &p = join("name=Lossy\n", 1, {"--fake-lag", "100", "--fake-loss", "10"});
  ASSERT_TRUE(e2e_server_wait(&server, "Slot 0 racing", 1, limit)) << e2e_server_log(&server);
  ASSERT_TRUE(e2e_server_wait(&server, "the gate drops", 1, limit)) << e2e_server_log(&server);
  EXPECT_TRUE(ride_to_finish(p, 0, "tinytrack", 1)) << e2e_server_log(&server);
  EXPECT_TRUE(e2e_server_wait(&server, "done (every racer finished)", 1, limit)) << e2e_server_log(&server);
  EXPECT_TRUE(e2e_wait_log(&p.run, "1 laps", 1)) << e2e_log(&p.run);
}

}  // namespace
