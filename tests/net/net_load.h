// Load on the race server: many protocol clients made from the game's own
// client code in this one process (no windows), joined to a real
// trelvane_server on 127.0.0.1, each sending its rider's state every 4th
// tick as a racing game does and counting the other riders' states it
// takes in.
//
// The client keeps one connection in globals, so each client's connection
// record is swapped in for its pump and out again, with its per-slot "last
// state applied" ticks. Every slot holds a real rider (replayed kind) whose
// pose the received states set; a client's own slot's rider is the one it
// sends. The race tick follows the server's clock as a game's does. The
// server's CPU time is read from /proc for the measured span only.
#pragma once

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/net.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "tests/support/ts_temp.h"

namespace netload {

struct result {
    int clients;
    double seconds;           // measured span
    double states_per_client; // other riders' states taken in per second, mean
    double min_pair_rate;     // the slowest sender as seen by the slowest receiver, per second
    long long received;       // states taken in over the span, all clients
    double server_cpu;        // s of server CPU over the span
    int dropped;              // clients not racing at the end
    int dropped_by_server;    // clients the server timed out
    int ok;                   // the run got to racing at all
};

struct client {
    net_connection conn;
    uint32_t last_tick[TRACK_SLOTS]; // the client's own net_rider_info ticks
    uint32_t seen[TRACK_SLOTS];
    long long received[TRACK_SLOTS];
    char name[32];
};

inline double now_s(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

inline double clock_now;
inline const char *own_name = "";
inline double game_clock(void) { return clock_now; }
inline int any_track(const char *) { return 1; }
inline void texts(net_own_texts *t)
{
    t->bike = "crf450(2011)";
    t->number = "1";
    t->name = own_name;
}

// utime + stime of a process, seconds; -1 when unknown.
inline double process_cpu(pid_t pid)
{
    char path[64], buf[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    const char *p = strrchr(buf, ')');
    unsigned long ut = 0, st = 0;
    // Fields after the name: state is field 3, utime 14, stime 15.
    if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st) != 2)
        return -1;
    return (double)(ut + st) / (double)sysconf(_SC_CLK_TCK);
}

inline pid_t start_server(int port, const char *log_path)
{
    const char *program = TRELVANE_BINARY_DIR "/tools/raceserver/trelvane_server";
    if (access(program, X_OK) != 0)
        return -1;
    char port_text[16];
    snprintf(port_text, sizeof port_text, "%d", port);
    pid_t pid = fork();
    if (pid == 0) {
        FILE *out = fopen(log_path, "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        unsetenv("TRELVANE_SERVER_PASSWORD");
        // The clients load no track: an all-zero digest is theirs.
        execl(program, program, "--port", port_text, "--bind", "127.0.0.1", "--track", "rabbithill",
              "--digest", "0000000000000000000000000000000000000000", "--laps", "1",
              "--start-delay", "2", "--race-limit", "100000", "--exit-after", "5", (char *)nullptr);
        _exit(127);
    }
    return pid;
}

inline void pump(client *c)
{
    net_conn = c->conn;
    own_name = c->name;
    for (int s = 0; s < TRACK_SLOTS; s++)
        net_rider_info[s].last_tick = c->last_tick[s];
    net_pump();
    for (int s = 0; s < TRACK_SLOTS; s++) {
        uint32_t t = c->last_tick[s] = net_rider_info[s].last_tick;
        if (t > c->seen[s])
            c->received[s]++;
        c->seen[s] = t;
    }
    c->conn = net_conn;
}

inline int all_racing(const std::vector<client> &cs, int n)
{
    for (const client &c : cs) {
        if (c.conn.state != NET_RACING)
            return 0;
        int senders = 0;
        for (int s = 0; s < TRACK_SLOTS; s++)
            senders += c.seen[s] != 0 && s != c.conn.own_slot;
        if (senders < n - 1)
            return 0;
    }
    return 1;
}

// One fixed step of 1/128 s for every client, then the race tick.
inline void step_all(std::vector<client> &cs, double *next)
{
    for (client &c : cs)
        pump(&c);
    clock_now = now_s();
    sim_state.tick++;
    *next += 1.0 / 128.0;
    double wait = *next - now_s();
    if (wait > 0)
        usleep((useconds_t)(wait * 1e6));
    else if (wait < -0.25)
        *next = now_s(); // fell behind: no burst to catch up
}

// Runs n clients for seconds once every client races and takes in every
// other's states; fills out.
inline int run(int n, double seconds, result *out)
{
    memset(out, 0, sizeof *out);
    out->clients = n;
    if (!sim_open() || !terrain_init_flat(current_terrain, 7, 4.0f, 0.0f))
        return 0;
    net_hooks hooks{};
    hooks.game_clock = game_clock;
    hooks.track_listed = any_track;
    hooks.own_texts = texts;
    net_set_hooks(&hooks);
    memset(&world_state, 0, sizeof world_state);
    for (int s = 0; s < n; s++) {
        world_state.slot_riders[s] =
            rider_create("crf450(2011)", s, "1", nullptr, nullptr, nullptr, nullptr);
        world_state.slot_kinds[s] = WORLD_KIND_REPLAY;
    }
    int probe = udp_open_bound("127.0.0.1", 0); // a port free a moment ago
    int port = udp_local_port(probe);
    udp_close(probe);
    std::string log_path = ts_temp_dir("load") + "/server.log";
    pid_t server = start_server(port, log_path.c_str());
    usleep(300 * 1000);
    std::vector<client> cs((size_t)n);
    char target[64];
    snprintf(target, sizeof target, "127.0.0.1:%d", port);
    clock_now = now_s();
    for (int i = 0; i < n; i++) {
        net_init();
        net_connect(target, nullptr);
        cs[(size_t)i].conn = net_conn;
        snprintf(cs[(size_t)i].name, sizeof cs[(size_t)i].name, "load%d", i);
    }
    double next = now_s(), give_up = next + 30 + n;
    while (!all_racing(cs, n) && now_s() < give_up)
        step_all(cs, &next);
    out->ok = all_racing(cs, n);
    std::vector<client> before = cs;
    double cpu0 = process_cpu(server), t0 = now_s();
    while (out->ok && now_s() < t0 + seconds)
        step_all(cs, &next);
    double cpu1 = process_cpu(server);
    out->seconds = now_s() - t0;
    out->server_cpu = cpu0 >= 0 && cpu1 >= 0 ? cpu1 - cpu0 : -1;
    double worst = 1e9;
    for (size_t i = 0; i < cs.size(); i++) {
        out->dropped += cs[i].conn.state != NET_RACING;
        for (int s = 0; s < n; s++) {
            if (s == cs[i].conn.own_slot)
                continue;
            long long k = cs[i].received[s] - before[i].received[s];
            out->received += k;
            if (k / out->seconds < worst)
                worst = k / out->seconds;
        }
    }
    out->min_pair_rate = worst;
    out->states_per_client = out->received / out->seconds / n;
    for (client &c : cs) {
        net_conn = c.conn;
        net_disconnect();
        net_pump();
        net_reset();
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    FILE *f = fopen(log_path.c_str(), "r");
    char line[512];
    while (f && fgets(line, sizeof line, f))
        out->dropped_by_server += strstr(line, "dropped: Connection timed out") != nullptr;
    if (f)
        fclose(f);
    for (int s = 0; s < n; s++)
        rider_free(world_state.slot_riders[s]);
    memset(&world_state, 0, sizeof world_state);
    sim_close();
    terrain_free(current_terrain);
    return out->ok;
}

} // namespace netload
