// A network race on loopback: the built race server serving the built
// "rabbithill", and the real game joining it with --connect. The server's
// own track digest must match the game's, the race must start and states
// flow both ways, and a terminated game must tell the server it left.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_run.h"

namespace {

const double limit = 60;

// A UDP port on 127.0.0.1 that was free a moment ago; 0 when none.
int free_udp_port(void) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0)
    return 0;
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, (sockaddr *)&a, sizeof a) == 0 && getsockname(fd, (sockaddr *)&a, &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

struct race_server {
  pid_t pid;
  std::string out_path;
  int status;
};

// Starts the server on port with the built data; it ends by itself once
// no client has been seen for a while.
int server_start(race_server *s, int port) {
  s->out_path = e2e_temp_dir("server") + "/out";
  s->status = -1;
  char port_text[16];
  snprintf(port_text, sizeof port_text, "%d", port);
  const std::string program = TRELVANE_BINARY_DIR "/tools/raceserver/trelvane_server";
  s->pid = fork();
  if (s->pid == 0) {
    int out = open(s->out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("QZ_HOME", TRELVANE_DATA_DIR, 1);
    unsetenv("TRELVANE_SERVER_PASSWORD");
    execl(program.c_str(), program.c_str(), "--port", port_text, "--bind", "127.0.0.1", "--track", "rabbithill",
          "--laps", "3", "--exit-after", "20", (char *)nullptr);
    _exit(127);
  }
  return s->pid > 0;
}

std::string server_output(const race_server *s) { return e2e_read_file(s->out_path); }

void nap(void) {
  timespec t = {0, 20 * 1000 * 1000};
  nanosleep(&t, nullptr);
}

// Waits until text appears count times in the server's output.
int server_wait(race_server *s, const char *text, int count, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.02) {
    std::string out = server_output(s);
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
      n++;
    if (n >= count)
      return 1;
    nap();
  }
  return 0;
}

int server_stop(race_server *s) {
  if (s->pid > 0) {
    kill(s->pid, SIGTERM);
    int st = 0;
    waitpid(s->pid, &st, 0);
    s->status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    s->pid = -1;
  }
  return s->status;
}

void server_finish(race_server *s) {
  server_stop(s);
  std::string dir = s->out_path.substr(0, s->out_path.rfind('/'));
  e2e_remove_tree(dir);
}

} // namespace

TEST(NetRace, GamesJoinRaceAndLeaveTheServer) {
  if (!e2e_have_display())
    GTEST_SKIP() << "no X display";
  int port = free_udp_port();
  ASSERT_GT(port, 0);
  race_server server;
  ASSERT_TRUE(server_start(&server, port));
  ASSERT_TRUE(server_wait(&server, "Listening on port", 1, limit)) << server_output(&server);
  // The server found the track in the data folder and announces its digest.
  EXPECT_NE(server_output(&server).find("Track rabbithill"), std::string::npos) << server_output(&server);

  char target[32];
  snprintf(target, sizeof target, "127.0.0.1:%d", port);
  // Handshake, the track check and the race set-up of each game in turn;
  // the second is told of the first rider, who is already racing.
  const int games = 2;
  e2e_run run[games];
  for (int i = 0; i < games; i++) {
    e2e_prepare(&run[i], 1);
    ASSERT_TRUE(e2e_start(&run[i], {"--connect", target, "--nosound"}));
    EXPECT_TRUE(e2e_wait_log(&run[i], "Sending track acknowledgment", limit)) << e2e_log(&run[i]);
    EXPECT_TRUE(e2e_wait_log(&run[i], "3 laps", limit)) << e2e_log(&run[i]);
    EXPECT_EQ(e2e_log(&run[i]).find("does not match"), std::string::npos) << e2e_log(&run[i]);
    EXPECT_TRUE(server_wait(&server, "racing", i + 1, limit)) << server_output(&server);
  }
  EXPECT_TRUE(e2e_wait_log(&run[1], "Sending bike acknowledgment 0", limit)) << e2e_log(&run[1]);
  // Each game's states reach the server, which relays them to the other.
  EXPECT_TRUE(server_wait(&server, "first state", games, limit)) << server_output(&server);
  EXPECT_TRUE(server_wait(&server, "receives the states of 1 other rider", games, limit)) << server_output(&server);

  for (int i = 0; i < games; i++) {
    EXPECT_EQ(e2e_stop(&run[i], SIGTERM), 0) << e2e_stderr(&run[i]);
    EXPECT_NE(e2e_log(&run[i]).find("Disconnecting"), std::string::npos) << e2e_log(&run[i]);
  }
  EXPECT_TRUE(server_wait(&server, "dropped: disconnected", games, limit)) << server_output(&server);
  for (int i = 0; i < games; i++)
    e2e_finish(&run[i]);
  server_finish(&server);
}
