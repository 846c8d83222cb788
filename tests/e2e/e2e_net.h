// Network races for end-to-end tests: the built race server on a free
// loopback port with the built data, its log read back, and a player
// steered round a track by the keys from what his own first-person view
// prints (--print-orientation), gate by gate of the track's lap list.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e_run.h"

struct e2e_server {
    pid_t pid = -1;
    int port = 0;
    std::string home;     // per-user folder (XDG_DATA_HOME)
    std::string out_path; // standard output and error
    int status = -1;      // exit status, -1 while running
};

// Starts the server on port (0: a free one the system gives it) with args
// after --port and --bind; 1 once it listens (port set).
int e2e_server_start(e2e_server *s, const std::vector<std::string> &args, int port = 0);
std::string e2e_server_log(const e2e_server *s);
// "127.0.0.1:port".
std::string e2e_server_target(const e2e_server *s);
// Waits until text appears count times in the server's log; 1 when it did.
int e2e_server_wait(e2e_server *s, const char *text, int count, double seconds);
// How often text appears in the server's log.
int e2e_server_count(const e2e_server *s, const char *text);
// Ends the server with sig (SIGTERM: it says goodbye; SIGKILL: it just
// dies) and gives its exit status (128 + signal when killed).
int e2e_server_stop(e2e_server *s, int sig = SIGTERM);
void e2e_server_finish(e2e_server *s);

// A player's per-user folder made ready for a network race: the config
// lines (a window is always asked for).
void e2e_net_prepare(e2e_run *r, const std::string &config);

// One gate of a track's lap list: centre and radius, feet.
struct e2e_gate {
    float x, z, radius;
};
// The gates a rider passes in laps laps of track, in order.
std::vector<e2e_gate> e2e_course(const std::string &data, const char *track, int laps);

// Steers the player of r round course with the throttle and the steering
// keys until done() says so or seconds pass; 1 when done() said so. A rider
// wedged against a bank backs out with the back-up key. With a
// park place, a done rider then rides slowly there and stops, out of the
// way of those still racing; without one he brakes to a stand where he is.
int e2e_ride(e2e_run *r, unsigned long window, const std::vector<e2e_gate> &course,
             const std::function<int()> &done, double seconds, const e2e_gate *park = nullptr);
