// Loopback helpers for the network tests: the game's clock driven by hand
// and a bare socket that plays the server's part.
#pragma once

#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "base/util_console.h"
#include "game/shell/shell_run.h"
#include "net/net.h"
#include "tests/support/ts_wiring.h"

namespace nettest {

// The game clock the wiring hands the client, set by the tests.
inline double &clock_now = shell.loop.time.game_clock;

// For the tests that run several clients in this one process.
inline const ts_override shared_world = {
    "net.race_setup", "several clients share one world: none sets up the race in it",
    [](ts_wiring *w) { w->net.race_setup = nullptr; }};

// Waits at most 500 ms for one datagram; its bytes, or empty.
inline std::vector<uint8_t> receive(int sock, net_address *from)
{
    pollfd p = {sock, POLLIN, 0};
    std::vector<uint8_t> b(2048);
    if (poll(&p, 1, 500) <= 0)
        return {};
    int n = udp_recv(sock, b.data(), (int)b.size(), from);
    b.resize(n > 0 ? (size_t)n : 0);
    return b;
}

inline std::vector<uint8_t> words(int type, std::vector<uint32_t> w, const char *text = "")
{
    std::vector<uint8_t> b(1 + 4 * w.size(), 0);
    b[0] = (uint8_t)type;
    for (size_t i = 0; i < w.size(); i++)
        for (int k = 0; k < 4; k++)
            b[1 + 4 * i + k] = (uint8_t)(w[i] >> (8 * k));
    b.insert(b.end(), text, text + strlen(text));
    return b;
}

// A client's reliable message: type 17 with its slot, nonce and sequence
// 0 (the channel stamps it), then the subtype and the payload words.
inline std::vector<uint8_t> reliable_words(const net_connection &c, int subtype,
                                           std::vector<uint32_t> payload, const char *text = "")
{
    std::vector<uint8_t> b = words(NET_RELIABLE, {(uint32_t)c.own_slot, c.server_nonce, 0});
    std::vector<uint8_t> rest = words(subtype, payload, text);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// A client's own-gate report of its race: gate index and race tick.
inline std::vector<uint8_t> gate_report(const net_connection &c, int gate, uint32_t tick)
{
    return reliable_words(c, NET_REL_GATE, {c.race_id, (uint32_t)gate, tick});
}

// How many console lines contain text.
inline int console_count(const char *text)
{
    int n = 0;
    for (const auto &line : util_console.lines)
        n += strstr(line, text) != nullptr;
    return n;
}

// 1 when a console line contains text.
inline int console_has(const char *text) { return console_count(text) > 0; }

// One client of several in this process: its own connection record, swapped
// in for its pump.
struct peer {
    net_connection conn;
    const char *name;
};

inline const char *own_name;

// One fixed step of each client, each with its own connection record.
inline void step(peer *peers, int count)
{
    for (int i = 0; i < count; i++) {
        net_conn = peers[i].conn;
        own_name = peers[i].name;
        net_pump();
        peers[i].conn = net_conn;
    }
    clock_now += 1.0 / 128.0;
    usleep(500);
}

// Steps until done() holds, at most 4000 steps; done()'s last answer.
template <typename F> int step_until(peer *peers, int count, F done, int steps = 4000)
{
    for (int i = 0; i < steps; i++) {
        if (done())
            return 1;
        step(peers, count);
    }
    return done();
}

inline int free_port(void)
{
    int s = udp_open_bound("127.0.0.1", 0);
    int port = udp_local_port(s);
    udp_close(s);
    return port;
}

// Starts the race server on a free loopback port with args; its pid (or
// -1) and the client's target text. Standard output goes to log_path when
// given; data_dir is the data folder that holds its track.
inline pid_t start_server(char *target, int size, std::vector<std::string> args,
                          const char *password = nullptr, const char *log_path = nullptr,
                          const char *data_dir = nullptr)
{
    const char *program = TRELVANE_BINARY_DIR "/tools/raceserver/trelvane_server";
    if (access(program, X_OK) != 0)
        return -1;
    char port[16];
    snprintf(port, sizeof port, "%d", free_port());
    snprintf(target, (size_t)size, "127.0.0.1:%s", port);
    args.insert(args.begin(), {program, "--port", port, "--bind", "127.0.0.1"});
    pid_t server = fork();
    if (server == 0) {
        if (data_dir)
            setenv("QZ_HOME", data_dir, 1);
        if (password)
            setenv("TRELVANE_SERVER_PASSWORD", password, 1);
        else
            unsetenv("TRELVANE_SERVER_PASSWORD");
        if (log_path && freopen(log_path, "w", stdout))
            dup2(1, 2);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    usleep(200 * 1000);
    return server;
}

// SIGTERM and the exit status (-1 when it did not end normally).
inline int stop_server(pid_t server)
{
    kill(server, SIGTERM);
    int status = 0;
    if (waitpid(server, &status, 0) != server || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace nettest
