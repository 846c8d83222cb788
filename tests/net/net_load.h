// Load on the race server: many protocol clients made from the game's own
// client code in this one process (no windows), joined to a real
// trelvane_server on 127.0.0.1, each sending its rider's state every 4th
// tick as a racing game does and counting the other riders' states it
// takes in against the states those riders sent.
//
// The client keeps one connection in globals, so each client's connection
// record is swapped in for its pump and out again, with its per-slot "last
// state applied" ticks and state counts. Every slot of the world holds a
// real rider (replayed kind) whose pose the received states set; a
// client's own slot's rider is the one it sends. The race tick follows the
// server's clock as a game's does, one fixed step every 1/128 s. The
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
#include "tests/net/net_test_util.h"
#include "tests/support/ts_temp.h"

namespace netload {

enum { SLOTS = 64 }; // the server's

struct result {
    int clients;
    double seconds;             // measured span
    double states_per_client;   // other riders' states taken in per second, mean
    double possible_per_client; // states the other riders sent per second, mean
    double share;               // taken in / sent, over every pair of clients
    double min_pair_share;      // the same for the worst receiver and sender
    long long received;         // states taken in over the span, all clients
    double server_cpu;          // s of server CPU over the span
    int dropped;                // clients not racing at the end
    int dropped_by_server;      // clients the server timed out
    int ok;                     // the run got to racing at all
};

struct client {
    net_connection conn;
    uint32_t last_tick[SLOTS]; // the client's own net_rider_info ticks
    uint32_t states[SLOTS];    // and state counts
    long long sent;            // own states sent
    char name[32];
};

inline double now_s(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

inline double &clock_now = nettest::clock_now;
inline const char *own_name = "";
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

// The physics world with a rider in every slot below count, on the game's
// wiring with the clients' stand-ins (extra ones after them); 1 when it
// opened.
inline int world_open(int count, std::initializer_list<ts_override> extra = {})
{
    if (!sim_open() || !terrain_init_flat(current_terrain, 7, 4.0f, 0.0f))
        return 0;
    std::vector<ts_override> stand_ins = {nettest::shared_world,
                                          {"net.own_texts",
                                           "each client of the process rides under his own name",
                                           [](ts_wiring *w) { w->net.own_texts = texts; }}};
    stand_ins.insert(stand_ins.end(), extra);
    ts_list_tracks({"rabbithill", "tinytrack"});
    ts_wire_list(stand_ins.data(), (int)stand_ins.size());
    memset(&world_state, 0, sizeof world_state);
    for (int s = 0; s < count; s++) {
        world_state.slot_riders[s] =
            rider_create("crf450(2011)", s, "1", nullptr, nullptr, nullptr, nullptr);
        world_state.slot_kinds[s] = WORLD_KIND_REPLAY;
    }
    clock_now = now_s();
    return 1;
}

inline void world_close(int count)
{
    for (int s = 0; s < count; s++)
        rider_free(world_state.slot_riders[s]);
    memset(&world_state, 0, sizeof world_state);
    sim_close();
    terrain_free(current_terrain);
}

// A client that will connect to target at its first pump.
inline void join(client *c, const char *target, const char *password, const char *name)
{
    memset(c->last_tick, 0, sizeof c->last_tick);
    memset(c->states, 0, sizeof c->states);
    c->sent = 0;
    snprintf(c->name, sizeof c->name, "%s", name);
    net_init();
    net_connect(target, password);
    c->conn = net_conn;
}

inline void pump(client *c)
{
    net_conn = c->conn;
    own_name = c->name;
    for (int s = 0; s < SLOTS; s++) {
        net_rider_info[s].last_tick = c->last_tick[s];
        net_rider_info[s].states = c->states[s];
    }
    uint32_t sent = net_conn.last_sent_tick;
    net_pump();
    c->sent += net_conn.sent_any && net_conn.last_sent_tick != sent;
    for (int s = 0; s < SLOTS; s++) {
        c->last_tick[s] = net_rider_info[s].last_tick;
        c->states[s] = net_rider_info[s].states;
    }
    c->conn = net_conn;
}

inline void leave(client *c)
{
    net_conn = c->conn;
    net_disconnect();
    net_pump();
    net_reset();
    c->conn = net_conn;
}

// 1 when every client races and has taken in a state of every other.
inline int all_racing(const std::vector<client> &cs)
{
    for (const client &c : cs) {
        if (c.conn.state != NET_RACING)
            return 0;
        for (const client &o : cs)
            if (&o != &c && (o.conn.own_slot >= SLOTS || c.states[o.conn.own_slot] == 0))
                return 0;
    }
    return 1;
}

// The index of the client being pumped (hooks called from its pump).
inline int pumping = -1;

// One fixed step of 1/128 s for every client, then the race tick, in time
// with the wall clock; a step that falls behind is not caught up in a burst.
inline void step_all(std::vector<client> &cs, double *next)
{
    for (size_t i = 0; i < cs.size(); i++) {
        pumping = (int)i;
        pump(&cs[i]);
    }
    pumping = -1;
    clock_now = now_s();
    sim_state.tick++;
    *next += 1.0 / 128.0;
    double wait = *next - now_s();
    if (wait > 0)
        usleep((useconds_t)(wait * 1e6));
    else if (wait < -0.25)
        *next = now_s();
}

// States each client took in from each other over a span, against the
// states the other sent, into out.
inline void count_span(const std::vector<client> &before, const std::vector<client> &after,
                       result *out)
{
    long long possible = 0;
    double worst = 1;
    for (size_t i = 0; i < after.size(); i++)
        for (size_t k = 0; k < after.size(); k++) {
            int slot = after[k].conn.own_slot;
            if (k == i || slot >= SLOTS)
                continue;
            long long got = after[i].states[slot] - before[i].states[slot];
            long long sent = after[k].sent - before[k].sent;
            out->received += got;
            possible += sent;
            if (sent > 0 && (double)got / (double)sent < worst)
                worst = (double)got / (double)sent;
        }
    int n = (int)after.size();
    out->states_per_client = out->received / out->seconds / n;
    out->possible_per_client = possible / out->seconds / n;
    out->share = possible > 0 ? (double)out->received / (double)possible : 1;
    out->min_pair_share = worst;
}

inline int server_log_count(const std::string &path, const char *text)
{
    int n = 0;
    FILE *f = fopen(path.c_str(), "r");
    char line[512];
    while (f && fgets(line, sizeof line, f))
        n += strstr(line, text) != nullptr;
    if (f)
        fclose(f);
    return n;
}

// Runs n clients for seconds once every client races and takes in every
// other's states; fills out.
inline int run(int n, double seconds, result *out)
{
    memset(out, 0, sizeof *out);
    out->clients = n;
    if (!world_open(n))
        return 0;
    std::string log_path = ts_temp_dir("load") + "/server.log";
    char target[64];
    // The clients load no track: an all-zero digest is theirs.
    pid_t server =
        nettest::start_server(target, sizeof target,
                              {"--track", "rabbithill", "--digest", std::string(40, '0'), "--laps",
                               "1", "--start-delay", "2", "--race-limit", "100000", "--exit-after",
                               "5", "--slots-per-address", std::to_string(SLOTS)},
                              nullptr, log_path.c_str());
    std::vector<client> cs((size_t)n);
    for (int i = 0; i < n; i++)
        join(&cs[(size_t)i], target, nullptr, ("load" + std::to_string(i)).c_str());
    double next = now_s(), give_up = next + 30 + n;
    while (!all_racing(cs) && now_s() < give_up)
        step_all(cs, &next);
    out->ok = all_racing(cs);
    std::vector<client> before = cs;
    double cpu0 = process_cpu(server), t0 = now_s();
    while (out->ok && now_s() < t0 + seconds)
        step_all(cs, &next);
    double cpu1 = process_cpu(server);
    out->seconds = now_s() - t0;
    out->server_cpu = cpu0 >= 0 && cpu1 >= 0 ? cpu1 - cpu0 : -1;
    for (const client &c : cs)
        out->dropped += c.conn.state != NET_RACING;
    if (out->ok)
        count_span(before, cs, out);
    for (client &c : cs)
        leave(&c);
    if (server > 0)
        nettest::stop_server(server);
    out->dropped_by_server = server_log_count(log_path, "dropped: Connection timed out");
    world_close(n);
    return out->ok;
}

} // namespace netload
