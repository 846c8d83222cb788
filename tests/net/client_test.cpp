// The client's connection against a bare loopback socket playing the server.
#include <gtest/gtest.h>

#include "game/rules/race.h"
#include "net/net.h"
#include "net/packet.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "tests/net/net_test_util.h"

using namespace nettest;

namespace {

int race_setups;
void race_setup(const int *kinds, int, int) { race_setups += kinds[2] == GATE_HUMAN; }

struct Client : ::testing::Test {
    int server = -1;
    net_address client_addr;

    void SetUp() override
    {
        util_console_clear();
        net_init();
        // "../hill" is listed too: the folder check must refuse it all the same.
        ts_list_tracks({"hill", "../hill"});
        ts_wire({{"net.race_setup", "counted and checked: the track \"hill\" is not there to load",
                  [](ts_wiring *w) { w->net.race_setup = race_setup; }}});
        race_setups = 0;
        clock_now = 5.0;
        server = udp_open_bound("127.0.0.1", 0);
        ASSERT_GE(server, 0);
        char target[64];
        snprintf(target, sizeof target, "127.0.0.1:%d", udp_local_port(server));
        net_connect(target, nullptr);
        net_pump();
        std::vector<uint8_t> hello = receive(server, &client_addr);
        ASSERT_EQ(hello.size(), 13u);
        EXPECT_EQ(hello[1], 0); // no password
        EXPECT_EQ(pkt_u32_at(&hello[9]), (uint32_t)NET_CLIENT_PROTOCOL);
    }
    void TearDown() override
    {
        net_reset();
        udp_close(server);
    }
    // Sends from the server socket, then one pump.
    void deliver(const std::vector<uint8_t> &b)
    {
        udp_send(server, b.data(), (int)b.size(), &client_addr);
        net_pump();
    }
    // The sequence of the next acknowledgment the client sent; -1 when none.
    uint32_t next_ack()
    {
        for (int i = 0; i < 50; i++) {
            std::vector<uint8_t> b = receive(server, &client_addr);
            if (b.empty())
                break;
            if (b[0] == NET_ACK && b.size() == 13)
                return pkt_u32_at(&b[9]);
        }
        return 0xffffffffu;
    }
    void to_racing(const char *track)
    {
        deliver(words(NET_ACCEPT, {2, 77, NET_SERVER_PROTOCOL}));
        std::vector<uint8_t> info = receive(server, &client_addr);
        ASSERT_GE(info.size(), 41u);
        EXPECT_EQ(info[0], NET_CLIENT_INFO);
        EXPECT_EQ(pkt_u32_at(&info[9]), 0u); // no proof without a password
        std::vector<uint8_t> packet = words(NET_TRACK, {9, 0, 3, 100, 0, 0, 0, 0, 0}, track);
        deliver(packet);
        if (net_conn.state != NET_TRACK_ACKED)
            return;
        deliver(words(NET_RACE_SETUP, {9, 2}, "bike\n12\nMe"));
        deliver(words(NET_TIME_SYNC, {9, 1000, 0}));
    }
};

TEST_F(Client, HandshakeToRacing)
{
    to_racing("hill");
    EXPECT_EQ(net_conn.state, NET_RACING);
    EXPECT_EQ(net_conn.own_slot, 2);
    EXPECT_EQ(net_conn.race_id, 9u);
    EXPECT_EQ(race_setups, 1);
    EXPECT_STREQ(net_rider_info[2].name, "Me");
    EXPECT_TRUE(console_has("3 laps"));
}

// A track the server names that is not listed, or that climbs out of the
// data folders, ends the connection.
struct ClientTrackName : Client, ::testing::WithParamInterface<const char *> {};

TEST_P(ClientTrackName, IsCheckedAgainstTheTrackList)
{
    to_racing(GetParam());
    EXPECT_EQ(net_conn.state, NET_DISCONNECTING);
    EXPECT_TRUE(console_has("Can't find track"));
}

INSTANTIATE_TEST_SUITE_P(FromTheServer, ClientTrackName, ::testing::Values("nowhere", "../hill"),
                         [](const ::testing::TestParamInfo<const char *> &p) {
                             return std::string(p.param[0] == '.' ? "Climbing" : "Unlisted");
                         });

TEST_F(Client, ClockSyncFollowsNewerServerTicks)
{
    to_racing("hill");
    ASSERT_EQ(net_conn.state, NET_RACING);
    EXPECT_EQ(sim_state.tick, 1000); // the first sync sets the race clock
    EXPECT_EQ(net_conn.estimate, 1000);
    net_pump();
    net_pump();
    EXPECT_EQ(net_conn.estimate, 1002);
    struct row {
        uint32_t server_tick;
        int estimate;
    };
    const row rows[] = {{900, 1003}, {1100, 1100}, {1100, 1101}};
    for (const row &r : rows) {
        deliver(words(NET_TIME_SYNC, {9, r.server_tick, 0}));
        EXPECT_EQ(net_conn.estimate, r.estimate) << r.server_tick;
    }
    EXPECT_EQ(sim_state.tick, 1000); // later syncs only move the estimate
}

// The ping is the local tick minus the echoed one, and only an echo of a
// tick whose state this client sent counts: a tick never sent, one from
// before its first state or ahead of its last (a hostile or stale server)
// leaves the ping as it was.
TEST_F(Client, PingOnlyFromAnEchoOfASentState)
{
    ASSERT_TRUE(sim_open());
    ASSERT_TRUE(terrain_init_flat(current_terrain, 7, 4.0f, 0.0f));
    world_state.slot_riders[2] =
        rider_create("crf450(2011)", 2, "1", nullptr, nullptr, nullptr, nullptr);
    to_racing("hill");
    ASSERT_EQ(net_conn.state, NET_RACING);
    for (sim_state.tick = 1000; sim_state.tick <= 1008; sim_state.tick++)
        net_pump(); // states go out at 1000, 1004 and 1008
    struct row {
        uint32_t echo;
        int ping;
    };
    const row rows[] = {{1004, 6}, {1002, 6}, {996, 6},         {1012, 6},
                        {1008, 2}, {0, 2},    {0x80000000u, 2}, {1000, 10}};
    for (const row &r : rows) {
        sim_state.tick = 1010;
        deliver(words(NET_TIME_SYNC, {9, 1000, r.echo}));
        EXPECT_EQ(net_rider_info[2].ping, r.ping) << r.echo;
    }
    rider_free(world_state.slot_riders[2]);
    world_state.slot_riders[2] = nullptr;
    sim_close();
    terrain_free(current_terrain);
}

// Whatever a server does, the connection ends within seconds: a server
// silent past the hello is given up, so is a disconnect it leaves
// unanswered, and Disconnect pressed again ends it at once.
TEST_F(Client, EndsWhateverTheServerDoes)
{
    struct row {
        const char *what;
        int disconnect; // 0: none, 1: once, 2: twice
        int messages;   // the server keeps telling it to disconnect
        double quiet;   // s of the game clock then passed
        int offline;
        const char *says;
    };
    const row rows[] = {
        {"silent server, not yet", 0, 0, NET_SILENCE_TIMEOUT - 0.1, 0, nullptr},
        {"silent server", 0, 0, NET_SILENCE_TIMEOUT + 0.1, 1, "Server not responding"},
        {"unanswered disconnect, not yet", 1, 0, NET_DISCONNECT_WAIT - 0.1, 0, nullptr},
        {"unanswered disconnect", 1, 0, NET_DISCONNECT_WAIT + 0.1, 1, "Disconnected"},
        {"messages all the while", 0, 1, NET_DISCONNECT_WAIT + 0.1, 1, "Disconnected"},
        {"Disconnect pressed again", 2, 0, 0, 1, "Disconnected"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        net_reset();
        util_console_clear();
        char target[64];
        snprintf(target, sizeof target, "127.0.0.1:%d", udp_local_port(server));
        net_connect(target, nullptr);
        net_pump();
        for (std::vector<uint8_t> b;
             (b = receive(server, &client_addr)).size() && b[0] != NET_HELLO;)
            ; // what the last connection left
        to_racing("hill");
        ASSERT_EQ(net_conn.state, NET_RACING);
        for (int i = 0; i < r.disconnect; i++)
            net_disconnect();
        for (double t = 0; t < r.quiet; t += 0.25) {
            if (r.messages)
                deliver(words(NET_MESSAGE, {}, "Go away\n"));
            clock_now += 0.25 < r.quiet - t ? 0.25 : r.quiet - t;
            net_pump();
        }
        EXPECT_EQ(net_conn.socket < 0, r.offline);
        if (r.says) {
            EXPECT_TRUE(console_has(r.says));
        }
        EXPECT_FALSE(net_connected() && r.offline);
    }
}

// "Server is full" shows once however many datagrams say it, and again
// once its period is over.
TEST_F(Client, ServerIsFullShowsOncePerPeriod)
{
    for (int i = 0; i < 20; i++)
        deliver(words(NET_FULL, {}));
    EXPECT_EQ(console_count("Server is full"), 1);
    clock_now += NET_NOTICE_PERIOD;
    deliver(words(NET_FULL, {}));
    EXPECT_EQ(console_count("Server is full"), 2);
}

TEST_F(Client, DatagramsFromOtherAddressesAreIgnored)
{
    to_racing("hill");
    int stranger = udp_open_bound("127.0.0.1", 0);
    ASSERT_GE(stranger, 0);
    std::vector<uint8_t> b = words(NET_DISCONNECTED, {});
    udp_send(stranger, b.data(), (int)b.size(), &client_addr);
    net_pump();
    EXPECT_EQ(net_conn.state, NET_RACING);
    udp_close(stranger);
    deliver(b);
    EXPECT_EQ(net_conn.socket, -1);
    EXPECT_TRUE(console_has("Disconnected"));
}

TEST_F(Client, ReliableChatAcknowledgedAtOnceHandledInOrder)
{
    to_racing("hill");
    std::vector<uint8_t> second = words(NET_RELIABLE, {1}, "_second");
    std::vector<uint8_t> first = words(NET_RELIABLE, {0}, "_first");
    second[5] = first[5] = NET_REL_CHAT;
    deliver(second);
    EXPECT_EQ(next_ack(), 1u); // acknowledged although held
    EXPECT_FALSE(console_has("second"));
    deliver(first);
    EXPECT_EQ(next_ack(), 0u);
    EXPECT_TRUE(console_has("first"));
    EXPECT_TRUE(console_has("second"));
    deliver(first); // a repeat is acknowledged again, not shown again
    EXPECT_EQ(next_ack(), 0u);
}

TEST_F(Client, FakeLagAndLoss)
{
    to_racing("hill");
    ASSERT_EQ(net_conn.state, NET_RACING);
    struct row {
        int lag_ms, loss;
        double wait;
        int applied;
    };
    const row rows[] = {{250, 0, 0.2, 0}, {250, 0, 0.3, 1}, {0, 100, 1.0, 0}};
    uint32_t tick = 2000;
    for (const row &r : rows) {
        net_set_fake(r.lag_ms, r.loss);
        deliver(words(NET_TIME_SYNC, {9, ++tick, 0}));
        clock_now += r.wait;
        net_pump();
        EXPECT_EQ(net_conn.last_server_tick == tick, r.applied) << r.lag_ms << " " << r.loss;
        net_set_fake(0, 0);
    }
}

TEST_F(Client, GateTimesSkipTheOwnSlotAndEmptySlots)
{
    to_racing("hill");
    ASSERT_EQ(sim_open(), 1);
    net_conn.own_start_gate = TRACK_NO_SLOT; // no own rider body to pack here
    rider *own = rider_create("crf450(2011)", 2, "1", nullptr, nullptr, nullptr, nullptr);
    rider *other = rider_create("crf450(2011)", 3, "2", nullptr, nullptr, nullptr, nullptr);
    world_state.slot_riders[2] = own;
    world_state.slot_riders[3] = other;
    // race 9, three records: own slot 2, slot 3 (a rider), slot 4 (none)
    std::vector<uint8_t> b = words(NET_RELIABLE, {0, 0, 9, 3, 2, 1, 50, 3, 1, 60, 4, 1, 70});
    b.erase(b.begin() + 5, b.begin() + 8); // the subtype is one byte at [5]
    b[5] = NET_REL_GATE;
    ASSERT_EQ(b.size(), 14u + 36u);
    deliver(b);
    EXPECT_EQ(timing_gate_tick(other, 1), 60);
    EXPECT_EQ(other->gates_passed, 2); // put back to the gate after it
    EXPECT_EQ(own->gate_ticks.count, 0);
    EXPECT_EQ(own->gates_passed, 0);
    world_state.slot_riders[2] = world_state.slot_riders[3] = nullptr;
    rider_free(own);
    rider_free(other);
    sim_close();
}

// Datagrams shorter than their fixed part are read as far as they go: the
// missing fields count as 0.
TEST_F(Client, ShortAcceptReadsAsFarAsItGoes)
{
    // An accept without nonce and protocol: protocol 0 is not the server's.
    std::vector<uint8_t> accept = words(NET_ACCEPT, {2});
    deliver(accept);
    EXPECT_EQ(net_conn.own_slot, 2);
    EXPECT_EQ(net_conn.state, NET_DISCONNECTING);
    EXPECT_TRUE(console_has("Server version does not match client version"));
}

TEST_F(Client, ShortTimeSyncReadsAsFarAsItGoes)
{
    to_racing("hill");
    ASSERT_EQ(net_conn.state, NET_RACING);
    // A time sync without its echo still moves the clock.
    deliver(words(NET_TIME_SYNC, {9, 2000}));
    EXPECT_EQ(net_conn.estimate, 2000);
}

// A states packet that promises more records than it carries: those that
// fit are taken, then "State packet too small" and no tick update.
TEST_F(Client, OverfullStatesPacketIsReadAsFarAsItGoes)
{
    to_racing("hill");
    ASSERT_EQ(net_conn.state, NET_RACING);
    std::vector<uint8_t> b = words(NET_STATES, {9, 3000, 0, 2});
    std::vector<uint8_t> record(NET_RECORD_SIZE, 0);
    record[0] = 5;  // slot 5 (no rider here)
    record[4] = 40; // tick 40
    b.insert(b.end(), record.begin(), record.end());
    deliver(b);
    EXPECT_TRUE(console_has("State packet too small"));
    EXPECT_EQ(net_conn.last_server_tick, 1000u);
}

// Chat from the server is shown without its control bytes.
TEST_F(Client, ChatShownWithoutControlBytes)
{
    to_racing("hill");
    std::vector<uint8_t> chat = words(NET_RELIABLE, {0}, "_A\x01li\x1b[2Jce\x7f: hi\r\n");
    chat[5] = NET_REL_CHAT;
    deliver(chat);
    EXPECT_TRUE(console_has("Ali[2Jce: hi"));
    for (const auto &line : util_console.lines)
        if (strstr(line, "Ali")) {
            EXPECT_STREQ(line, "Ali[2Jce: hi");
        }
}

// The server's no_arcade command forbids arcade physics until the
// connection is reset.
TEST_F(Client, NoArcadeLastsTheConnection)
{
    to_racing("hill");
    std::vector<uint8_t> b = words(NET_RELIABLE, {0}, "_no_arcade");
    b[5] = NET_REL_COMMAND;
    deliver(b);
    EXPECT_EQ(net_conn.no_arcade, 1);
    EXPECT_EQ(rider_arcade_forbidden, 1);
    net_reset();
    EXPECT_EQ(rider_arcade_forbidden, 0);
}

} // namespace
