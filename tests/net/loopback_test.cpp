// Two clients through the race server on 127.0.0.1: handshake, a relayed
// state and a chat line, then both disconnect. Bounded by step counts; the
// server also ends by itself once no client is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "net/net.h"
#include "sim/pose_history.h"
#include "sim/world_tick.h"
#include "tests/net/net_test_util.h"

using namespace nettest;

namespace {

void texts(net_own_texts *t)
{
    t->bike = "YZ";
    t->number = "7";
    t->name = own_name;
}

// Two clients share this process and its one world: neither sets up the
// race there, and each rides under his own name.
void wire_clients(void)
{
    ts_list_tracks({"rabbithill"});
    ts_wire({shared_world,
             {"net.own_texts", "each client of the process rides under his own name",
              [](ts_wiring *w) { w->net.own_texts = texts; }}});
}

pid_t start_server(char *target, int size, const char *password)
{
    return nettest::start_server(
        target, size, {"--track", "rabbithill", "--laps", "2", "--exit-after", "5"}, password);
}

TEST(Loopback, PasswordDecidesWhoGetsIn)
{
    char target[64];
    pid_t server = start_server(target, sizeof target, "open sesame");
    ASSERT_GT(server, 0);
    util_console_clear();
    wire_clients();
    clock_now = 50.0;
    static peer peers[2];
    const char *passwords[2] = {"open sesame", "guess"};
    for (int i = 0; i < 2; i++) {
        peers[i].name = passwords[i];
        net_init();
        net_connect(target, passwords[i]);
        peers[i].conn = net_conn;
    }
    // The refused one is told why and, its disconnect answered, offline.
    auto decided = [] {
        return peers[0].conn.state == NET_RACING && peers[1].conn.socket < 0 &&
               !peers[1].conn.target[0];
    };
    EXPECT_TRUE(step_until(peers, 2, decided));
    EXPECT_TRUE(console_has("Wrong password"));
    EXPECT_FALSE(console_has("sesame")); // the password itself is never shown
    for (peer &p : peers) {
        net_conn = p.conn;
        net_reset();
    }
    EXPECT_EQ(stop_server(server), 0);
}

TEST(Loopback, TwoClientsThroughTheRaceServer)
{
    char target[64];
    pid_t server = start_server(target, sizeof target, nullptr);
    ASSERT_GT(server, 0);

    util_console_clear();
    wire_clients();
    clock_now = 100.0;
    static peer peers[2];
    peers[0].name = "Alice";
    peers[1].name = "Bob";
    for (peer &p : peers) {
        net_init();
        net_connect(target, nullptr);
        p.conn = net_conn;
    }
    auto racing = [] {
        return peers[0].conn.state == NET_RACING && peers[1].conn.state == NET_RACING;
    };
    ASSERT_TRUE(step_until(peers, 2, racing));
    int a = peers[0].conn.own_slot, b = peers[1].conn.own_slot;
    EXPECT_NE(a, b);
    EXPECT_TRUE(console_has("2 laps"));
    EXPECT_GT(peers[0].conn.estimate, 0);

    // Both watch from warm-up so the relayed state only goes into the pose
    // history (no rider bodies exist here).
    for (peer &p : peers)
        p.conn.own_start_gate = TRACK_NO_SLOT;
    static int placeholder;
    world_state.slot_kinds[a] = WORLD_KIND_REPLAY;
    world_state.slot_riders[a] = (rider *)&placeholder;

    const net_connection &ca = peers[0].conn;
    std::vector<uint8_t> state =
        words(NET_STATE, {(uint32_t)a, ca.server_nonce, ca.race_id, ca.last_server_tick, 4444});
    for (int i = 0; i < 39; i++)
        state.push_back((uint8_t)(i * 7));
    ASSERT_EQ(udp_send(ca.socket, state.data(), (int)state.size(), &ca.server), 60);
    auto relayed = [&] {
        const pose_history_slot *h = pose_history_at(a);
        return h->ticks[h->head] == 4444 && h->entries[h->head].bytes[10] == 70;
    };
    EXPECT_TRUE(step_until(peers, 2, relayed));
    EXPECT_EQ(net_rider_info[a].last_tick, 4444u);
    world_state.slot_riders[a] = nullptr;

    net_conn = peers[0].conn;
    ASSERT_TRUE(net_send_chat("hello there"));
    peers[0].conn = net_conn;
    auto chatted = [] {
        return peers[1].conn.channel.next_expected == 1 && peers[0].conn.channel.queue_count == 0;
    };
    EXPECT_TRUE(step_until(peers, 2, chatted));
    EXPECT_TRUE(console_has("Alice: hello there"));

    for (peer &p : peers) {
        net_conn = p.conn;
        net_disconnect();
        p.conn = net_conn;
    }
    auto gone = [] { return peers[0].conn.socket < 0 && peers[1].conn.socket < 0; };
    EXPECT_TRUE(step_until(peers, 2, gone));
    EXPECT_TRUE(console_has("Disconnected"));

    EXPECT_EQ(stop_server(server), 0);
}

} // namespace
