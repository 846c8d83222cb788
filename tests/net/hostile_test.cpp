// Two honest clients race through the race server while hostile peers
// do what a public server meets: a racer forging gate reports, a watcher
// flooding chat and asking for restarts, hellos from hundreds of ports of
// another address and a guesser of passwords from a third. The honest
// riders keep their states and gate times, nobody's race ends, a newcomer
// still gets in, and the server's log stays short.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/net/net_load.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_need.h"

using namespace netload;
using nettest::gate_report;

namespace {

enum { HONEST_A, HONEST_B, FORGER, WATCHER, NEWCOMER };

const char *const password = "pw";

// Gate times each honest client was given: (receiver, slot, gate, tick).
std::set<std::tuple<int, int, int, int>> gates_given;
void on_gate(rider *r, int gate, int tick)
{
    for (int s = 0; s < SLOTS; s++)
        if (world_state.slot_riders[s] == r)
            gates_given.insert({pumping, s, gate, tick});
}

// A bare socket on another loopback address.
int socket_on(const char *host)
{
    int sock = udp_open_bound(host, 0);
    EXPECT_GE(sock, 0) << host;
    return sock;
}

void send_to(int sock, const net_address &to, const std::vector<uint8_t> &b)
{
    udp_send(sock, b.data(), (int)b.size(), &to);
}

// Sends a datagram from a client's own socket, as if its game sent it.
void send_as(const client &c, const std::vector<uint8_t> &b)
{
    udp_send(c.conn.socket, b.data(), (int)b.size(), &c.conn.server);
}

// A raw reliable message from a client with the next sequence of its
// channel, which then counts it as sent.
void send_reliable_as(client &c, std::vector<uint8_t> b)
{
    uint32_t q = c.conn.channel.next_own++;
    for (int k = 0; k < 4; k++)
        b[9 + k] = (uint8_t)(q >> (8 * k));
    send_as(c, b);
}

// Guesses passwords from its own address: a hello, and for each accept a
// client info with the proof of guess; counts the server's answers.
struct guesser {
    int sock;
    net_address server;
    int wrong, locked; // "Wrong password" / "Too many wrong passwords" answers
    int waiting;
};

void guess(guesser *g, const char *try_password)
{
    uint8_t b[NET_MAX_TEXT];
    net_address from;
    int n;
    while ((n = udp_recv(g->sock, b, sizeof b, &from)) > 0) {
        if (b[0] == NET_ACCEPT && n >= 13) {
            uint32_t slot = pkt_u32_at(b + 1), nonce = pkt_u32_at(b + 5);
            send_to(g->sock, g->server,
                    nettest::words(
                        NET_CLIENT_INFO,
                        {slot, nonce, net_password_proof(try_password, nonce), 0, 1, 0, 0, 0, 0, 0},
                        "kx125\n9\nGuesser"));
        } else if (b[0] == NET_MESSAGE) {
            std::string text((const char *)b + 1, (size_t)n - 1);
            g->wrong += text.find("Wrong password") != std::string::npos;
            g->locked += text.find("Too many wrong passwords") != std::string::npos;
            g->waiting = 0;
        }
    }
    if (!g->waiting)
        send_to(g->sock, g->server, nettest::words(NET_HELLO, {1, 7, NET_CLIENT_PROTOCOL}));
    g->waiting = 1;
}

struct Hostile : ::testing::Test {
    std::string log_path;
    char target[64];
    pid_t server = -1;
    net_address server_addr;
    std::vector<client> cs;
    double next;
    int steps = 0;

    void SetUp() override
    {
        ASSERT_TRUE(world_open(8, {{"net.set_gate_tick",
                                    "the clients share the riders: which client was given which "
                                    "gate time is noted",
                                    [](ts_wiring *w) { w->net.set_gate_tick = on_gate; }}}));
        cs.reserve(8); // the clients stay where they are as more join
        gates_given.clear();
        log_path = ts_temp_dir("hostile") + "/server.log";
        // The clients load no track: the all-zero digest is theirs; the
        // server loads the track for its gate counts.
        server = nettest::start_server(target, sizeof target,
                                       {"--track", "tinytrack", "--digest", std::string(40, '0'),
                                        "--laps", "1", "--start-delay", "6", "--finish-wait", "600",
                                        "--results-time", "600", "--exit-after", "20",
                                        "--slots-per-address", "6"},
                                       password, log_path.c_str(), TRELVANE_BINARY_DIR "/data");
        ASSERT_GT(server, 0);
        for (int i = 0; i < 500 && log().find("Listening") == std::string::npos; i++)
            usleep(20 * 1000);
        // Without the track's gates no forged report could end the race.
        TS_NEED(log().find("Track tinytrack (") != std::string::npos, "the built track tinytrack");
        ASSERT_TRUE(udp_resolve(&server_addr, target, NET_PORT));
        next = now_s();
    }
    void TearDown() override
    {
        for (client &c : cs)
            leave(&c);
        if (server > 0)
            nettest::stop_server(server);
        world_close(8);
    }
    void add(const char *name)
    {
        cs.emplace_back();
        join(&cs.back(), target, password, name);
    }
    void step()
    {
        step_all(cs, &next);
        steps++;
    }
    template <typename F> int step_until(F done, double seconds)
    {
        for (int i = 0; i < seconds * 128 && !done(); i++)
            step();
        return done();
    }
    int racing(int from, int to)
    {
        for (int i = from; i < to; i++)
            if (cs[(size_t)i].conn.state != NET_RACING)
                return 0;
        return 1;
    }
    std::string log() { return ts_read_file(log_path); }
    int log_lines()
    {
        std::string l = log();
        int n = 0;
        for (char ch : l)
            n += ch == '\n';
        return n;
    }
};

TEST_F(Hostile, HonestRaceHoldsAgainstHostilePeers)
{
    add("Ann");
    add("Ben");
    add("Forger");
    ASSERT_TRUE(step_until([&] { return racing(0, 3); }, 30)) << log();
    client &a = cs[HONEST_A], &b = cs[HONEST_B], &forger = cs[FORGER];
    for (const client &c : cs)
        ASSERT_LT(c.conn.own_start_gate, TRACK_NO_SLOT) << c.name << " came after the drop";
    const uint32_t race = a.conn.race_id;
    const uint32_t drop = (uint32_t)a.conn.gate_drop_tick;
    // Before the drop: the winning lap line, far ahead of the clock.
    send_reliable_as(forger, gate_report(forger.conn, 12, drop + 100));
    ASSERT_TRUE(step_until([&] { return a.conn.last_server_tick > drop + 8; }, 30)) << log();
    add("Watcher");
    ASSERT_TRUE(step_until([&] { return racing(WATCHER, WATCHER + 1); }, 30)) << log();
    client &watcher = cs[WATCHER];
    EXPECT_EQ(watcher.conn.own_start_gate, TRACK_NO_SLOT);

    std::vector<int> flood;
    for (int i = 0; i < 300; i++)
        flood.push_back(socket_on("127.0.0.2"));
    guesser g = {socket_on("127.0.0.3"), server_addr, 0, 0, 0};
    std::vector<client> before = cs;
    const int attack_steps = 8 * 128, start = steps;
    for (int t = 0; t < attack_steps; t++) {
        // The honest riders pass a gate a second at their race tick.
        if (t % 128 == 64)
            for (client *c : {&a, &b}) {
                std::vector<uint8_t> m = gate_report(c->conn, t / 128, (uint32_t)sim_state.tick);
                net_reliable_append(&c->conn.channel, m.data(), (int)m.size(), 9);
            }
        // Forged gates: past the lap's next, ahead of the clock, the line.
        if (t % 32 == 0) {
            uint32_t now = forger.conn.last_server_tick;
            send_reliable_as(forger, gate_report(forger.conn, 77, now));
            send_reliable_as(forger, gate_report(forger.conn, 0, now + 20000));
            send_reliable_as(forger, gate_report(forger.conn, 12, now));
        }
        // 384 chat lines and 128 restart requests a second from a watcher.
        for (int k = 0; k < 3; k++)
            send_reliable_as(watcher, nettest::reliable_words(watcher.conn, NET_REL_CHAT, {},
                                                              "flood flood flood"));
        send_as(watcher, nettest::words(NET_RESTART, {(uint32_t)watcher.conn.own_slot,
                                                      watcher.conn.server_nonce, 1}));
        // Hellos from 300 ports, some of another protocol.
        for (int k = 0; k < 3; k++) {
            int i = (3 * t + k) % 300;
            send_to(flood[(size_t)i], server_addr,
                    nettest::words(NET_HELLO,
                                   {0, (uint32_t)i, i % 10 ? (uint32_t)NET_CLIENT_PROTOCOL : 10u}));
        }
        if (t % 32 == 0)
            guess(&g, "guess");
        // A newcomer on the honest address gets in while all this goes on.
        if (t == attack_steps / 2)
            add("Newcomer");
        step();
    }
    // The guesser's own password is refused too now: its tries are used up.
    g.waiting = 0;
    for (int t = 0; t < 128 && g.locked < 2; t++) {
        if (t % 32 == 0)
            guess(&g, password);
        step();
    }
    double seconds = (steps - start) / 128.0;
    step_until([] { return false; }, 1); // gate times in flight arrive

    // Each honest rider took in the other's states all along.
    for (int i : {HONEST_A, HONEST_B}) {
        const client &me = cs[(size_t)i], &other = cs[(size_t)(1 - i)];
        int slot = other.conn.own_slot;
        double per_second = (me.states[slot] - before[(size_t)i].states[slot]) / seconds;
        EXPECT_GE(per_second, 30.0) << me.name;
    }
    // Every honest gate time reached the other honest rider.
    for (int i : {HONEST_A, HONEST_B})
        for (int gate = 0; gate < attack_steps / 128; gate++) {
            int got = 0;
            for (const auto &e : gates_given)
                got += std::get<0>(e) == 1 - i && std::get<1>(e) == cs[(size_t)i].conn.own_slot &&
                       std::get<2>(e) == gate;
            EXPECT_EQ(got, 1) << cs[(size_t)i].name << " gate " << gate;
        }
    // No forged gate reached anyone, and the race goes on.
    for (const auto &e : gates_given)
        EXPECT_NE(std::get<1>(e), forger.conn.own_slot);
    std::string l = log();
    EXPECT_EQ(l.find(" done ("), std::string::npos) << l;
    EXPECT_EQ(l.find("a restart was asked for"), std::string::npos) << l;
    EXPECT_EQ(a.conn.race_id, race);
    EXPECT_EQ(a.conn.state, NET_RACING);
    EXPECT_EQ(cs[NEWCOMER].conn.state, NET_RACING) << l;
    EXPECT_EQ(g.wrong, 5); // the server's wrong passwords per address and minute
    EXPECT_GE(g.locked, 2);
    // The floods are in the log as counts, written at the latest when the
    // server stops; every reply to a hello fits it.
    EXPECT_EQ(nettest::stop_server(server), 0);
    server = -1;
    l = log();
    EXPECT_NE(l.find("more hellos"), std::string::npos) << l;
    EXPECT_NE(l.find("given up: no client info"), std::string::npos) << l;
    EXPECT_LT(log_lines(), 200) << l;
    for (int sock : flood) {
        uint8_t reply[NET_MAX_TEXT];
        net_address from;
        for (int n; (n = udp_recv(sock, reply, sizeof reply, &from)) > 0;)
            EXPECT_LE(n, NET_HELLO_SIZE) << "type " << (int)reply[0];
        udp_close(sock);
    }
    udp_close(g.sock);
}

} // namespace
