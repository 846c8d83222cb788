// The race server in its role, through the game's own client code on
// 127.0.0.1: one gate drop for everyone in a race, warm-up for a late
// joiner who races the next race with everyone knowing him, gate times
// and commands, and a clean stop that tells the clients. Bounded by step
// counts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "game/rules/race.h"
#include "net/net.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "tests/net/net_test_util.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

using namespace nettest;

namespace {

void texts(net_own_texts *t)
{
    t->bike = "kx125";
    t->number = own_name;
    t->name = own_name;
}


struct Server : ::testing::Test {
    char target[64];
    std::string log_path;
    pid_t server = -1;
    peer peers[3];

    void SetUp() override
    {
        util_console_clear();
        ts_list_tracks({"rabbithill"}); // the server's own default
        ts_wire({shared_world,
                 {"net.own_texts", "each client of the process rides under his own name",
                  [](ts_wiring *w) { w->net.own_texts = texts; }}});
        clock_now = 10.0;
        memset(&world_state, 0, sizeof world_state);
        std::string dir = ts_temp_dir("server");
        log_path = dir + "/server.log";
        const char *names[3] = {"11", "22", "33"};
        for (int i = 0; i < 3; i++)
            peers[i].name = names[i];
    }
    void TearDown() override
    {
        for (peer &p : peers) {
            net_conn = p.conn;
            net_reset();
        }
        if (server > 0)
            stop_server(server);
        memset(&world_state, 0, sizeof world_state);
    }
    void serve(std::vector<std::string> args)
    {
        // The clients load no track: the all-zero digest is theirs.
        args.insert(args.end(), {"--digest", std::string(40, '0'), "--exit-after", "5"});
        server = start_server(target, sizeof target, args, nullptr, log_path.c_str());
        ASSERT_GT(server, 0);
    }
    void join(int i)
    {
        net_init();
        net_connect(target, nullptr);
        peers[i].conn = net_conn;
    }
    int racing(int count)
    {
        for (int i = 0; i < count; i++)
            if (peers[i].conn.state != NET_RACING)
                return 0;
        return 1;
    }
    std::string log()
    {
        std::ifstream f(log_path);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

// Two riders who join before the drop share the race's gate drop and have
// gates of their own; a third who joins after it watches in warm-up. A
// restart asked for by a racer starts a race for all three, in which every
// one knows every other's rider info.
TEST_F(Server, OneGateDropWarmUpAndTheNextRace)
{
    serve({"--laps", "1", "--start-delay", "0.5", "--results-time", "600"});
    join(0);
    join(1);
    ASSERT_TRUE(step_until(peers, 2, [&] { return racing(2); })) << log();
    const net_connection &a = peers[0].conn, &b = peers[1].conn;
    EXPECT_EQ(a.gate_drop_tick, 64);
    EXPECT_EQ(b.gate_drop_tick, a.gate_drop_tick);
    EXPECT_EQ(a.race_id, b.race_id);
    EXPECT_LT(a.own_start_gate, TRACK_NO_SLOT);
    EXPECT_LT(b.own_start_gate, TRACK_NO_SLOT);
    EXPECT_NE(a.own_start_gate, b.own_start_gate);
    ASSERT_TRUE(step_until(peers, 2, [&] {
        return log().find("the gate drops") != std::string::npos;
    })) << log();

    join(2);
    ASSERT_TRUE(step_until(peers, 3, [&] { return racing(3); })) << log();
    EXPECT_EQ(peers[2].conn.own_start_gate, TRACK_NO_SLOT); // warm-up
    int cat = peers[2].conn.own_slot;
    // The racers have not met him yet: the last rider each was told of in
    // his set-up is another.
    EXPECT_NE(peers[0].conn.last_rider_slot, cat);
    EXPECT_NE(peers[1].conn.last_rider_slot, cat);

    net_conn = peers[0].conn;
    ASSERT_TRUE(net_request_restart());
    peers[0].conn = net_conn;
    uint32_t old = peers[0].conn.race_id;
    auto next_race = [&] {
        for (int i = 0; i < 3; i++)
            if (peers[i].conn.race_id == old || peers[i].conn.state != NET_RACING)
                return 0;
        return 1;
    };
    ASSERT_TRUE(step_until(peers, 3, next_race)) << log();
    EXPECT_LT(peers[2].conn.own_start_gate, TRACK_NO_SLOT);
    EXPECT_NE(log().find("started (a restart was asked for): 3 riders"), std::string::npos)
        << log();
    // Now both were told of him (the highest slot), with what he sent.
    EXPECT_EQ(peers[0].conn.last_rider_slot, cat);
    EXPECT_EQ(peers[1].conn.last_rider_slot, cat);
    EXPECT_STREQ(net_rider_info[cat].name, "33");
}

// A racer's gate passage goes to the others as gate times; the commands of
// the command line reach every racer.
TEST_F(Server, GateTimesAndCommands)
{
    serve({"--laps", "1", "--start-delay", "0.2", "--no-arcade", "--off-course-bias", "4",
           "--off-course-scale", "2.5"});
    join(0);
    join(1);
    ASSERT_TRUE(step_until(peers, 2, [&] { return racing(2); })) << log();
    auto commanded = [&] {
        return peers[1].conn.no_arcade && peers[1].conn.off_course_scale == 2.5f;
    };
    ASSERT_TRUE(step_until(peers, 2, commanded)) << log();
    EXPECT_EQ(peers[0].conn.off_course_bias, 4.0f);
    EXPECT_EQ(peers[1].conn.off_course_bias, 4.0f);

    // After the drop slot a reports its first gate at a tick the race clock
    // has reached; b holds a rider in slot a. The reporting client watches
    // locally, so it packs no rider of its own.
    const net_connection &c = peers[0].conn;
    ASSERT_TRUE(step_until(peers, 2, [&] {
        return c.last_server_tick > (uint32_t)c.gate_drop_tick;
    })) << log();
    const uint32_t at = c.last_server_tick;
    int a = peers[0].conn.own_slot;
    peers[0].conn.own_start_gate = TRACK_NO_SLOT;
    ASSERT_EQ(sim_open(), 1);
    rider *r = rider_create("crf450(2011)", a, "1", nullptr, nullptr, nullptr, nullptr);
    world_state.slot_riders[a] = r;
    std::vector<uint8_t> m = gate_report(c, 0, at);
    ASSERT_TRUE(net_reliable_append(&peers[0].conn.channel, m.data(), (int)m.size(), 9));
    EXPECT_TRUE(step_until(peers, 2, [&] { return timing_gate_tick(r, 0) >= 0; })) << log();
    EXPECT_EQ(timing_gate_tick(r, 0), (int)at);
    EXPECT_EQ(r->gates_passed, 1);
    EXPECT_NE(log().find("gate 0 at"), std::string::npos) << log();
    world_state.slot_riders[a] = nullptr;
    rider_free(r);
    sim_close();
}

// SIGTERM ends the server cleanly; every client is told why.
TEST_F(Server, StopsCleanlyAndTellsItsClients)
{
    serve({"--laps", "1"});
    join(0);
    ASSERT_TRUE(step_until(peers, 1, [&] { return racing(1); })) << log();
    EXPECT_EQ(stop_server(server), 0);
    server = -1;
    EXPECT_TRUE(step_until(peers, 1, [&] { return peers[0].conn.state == NET_DISCONNECTING; }));
    EXPECT_TRUE(console_has("Server shutting down"));
    EXPECT_NE(log().find("dropped: Server shutting down"), std::string::npos) << log();
    EXPECT_NE(log().find("Stopped after 1 race"), std::string::npos) << log();
}

// A peer that holds no slot is answered in no more bytes than it sent: a
// disconnect of a slot the server forgot gets "disconnected", a hello of
// another protocol a short message, and with all 64 slots taken the 65th
// hello "server full".
TEST(ServerPeers, AnsweredInNoMoreBytesThanTheySent)
{
    std::string log_path = ts_temp_dir("peers") + "/server.log";
    char target[64];
    pid_t server = start_server(target, sizeof target, {"--slots-per-address", "64"}, nullptr,
                                log_path.c_str());
    ASSERT_GT(server, 0);
    net_address to;
    ASSERT_TRUE(udp_resolve(&to, target, NET_PORT));
    struct row {
        const char *what;
        std::vector<uint8_t> ask;
        int reply_type;
    };
    const row rows[] = {
        {"a forgotten slot's disconnect", words(NET_DISCONNECT, {5, 1234}), NET_DISCONNECTED},
        {"a hello of another protocol", words(NET_HELLO, {0, 1, 10}), NET_MESSAGE},
    };
    for (const row &r : rows) {
        int sock = udp_open_bound("127.0.0.1", 0);
        udp_send(sock, r.ask.data(), (int)r.ask.size(), &to);
        net_address from;
        std::vector<uint8_t> reply = receive(sock, &from);
        ASSERT_FALSE(reply.empty()) << r.what;
        EXPECT_EQ(reply[0], r.reply_type) << r.what;
        EXPECT_LE(reply.size(), r.ask.size()) << r.what;
        udp_close(sock);
    }
    std::vector<int> socks;
    std::vector<uint8_t> hello = words(NET_HELLO, {0, 1, NET_CLIENT_PROTOCOL});
    for (int i = 0; i <= 64; i++) {
        socks.push_back(udp_open_bound("127.0.0.1", 0));
        udp_send(socks.back(), hello.data(), (int)hello.size(), &to);
        net_address from;
        std::vector<uint8_t> reply = receive(socks.back(), &from);
        ASSERT_FALSE(reply.empty()) << i;
        EXPECT_EQ(reply[0], i < 64 ? NET_ACCEPT : NET_FULL) << i;
        EXPECT_LE(reply.size(), hello.size()) << i;
    }
    for (int sock : socks)
        udp_close(sock);
    EXPECT_EQ(stop_server(server), 0);
    EXPECT_NE(ts_read_file(log_path).find("server full (64 slots)"), std::string::npos)
        << ts_read_file(log_path);
}

// --help says how to use it; a bad option is refused with the usage.
TEST(ServerCommandLine, HelpAndBadOptions)
{
    const std::string program = TRELVANE_BINARY_DIR "/tools/raceserver/trelvane_server";
    struct {
        const char *args;
        int status;
        const char *says;
    } rows[] = {
        {"--help", 0, "--minutes M"},
        {"--laps", 2, "bad option '--laps' (no value)"},
        {"--frobnicate 3", 2, "bad option '--frobnicate'"},
        {"--laps 0", 2, "a race needs laps or minutes"},
    };
    for (auto &r : rows) {
        std::string cmd = program + " " + r.args + " 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char b[512];
        while (fgets(b, sizeof b, p))
            out += b;
        int st = pclose(p);
        EXPECT_EQ(WEXITSTATUS(st), r.status) << r.args;
        EXPECT_NE(out.find(r.says), std::string::npos) << r.args << ": " << out;
    }
}

} // namespace
