// Multiplayer page: the Server field's history and Connect.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include "game/ui/menu.h"
#include "net/net.h"
#include "tests/game/cfg_test_support.h"

namespace {

// Checks the multiplayer page by sending keys through the menu router and reading the server name
// field, its history and the global connection state. SetUp opens the page on the Server field,
// row 3, with an empty history and a reset connection. Row 1 connects or disconnects, depending on
// whether a connection exists, and row 2 requests a restart. No handshake is run: tests that need
// a later stage set the connection's fields by hand, and the restart test receives on a loopback
// socket of its own.
struct MultiplayerMenu : ::testing::Test {
    void SetUp() override
    {
        cfgtest::restore_defaults();
        ASSERT_EQ(widget_keys_init(), 1);
        menu_reset();
        menu_open(MENU_MULTIPLAYER);
        menu.last_seen = MENU_MULTIPLAYER;
        menu.row = 3;
        memset(&cfg_server_history, 0, sizeof cfg_server_history);
        net_init();
    }
    void TearDown() override
    {
        net_init();
        menu_reset();
        cfgtest::restore_defaults();
    }
    void press(int key)
    {
        menu_frame_begin();
        menu_route_key(key, 0, 0);
    }
};

TEST_F(MultiplayerMenu, PageUpWithEmptyHistoryChangesNothing)
{
    widget_textfield_set(&cfg_server_name, "typed");
    press(widget_keys.page_up);
    EXPECT_STREQ(cfg_server_name.buffer, "typed");
    // Position -1 means that no history entry is selected; with every slot empty the walk cannot
    // leave it.
    EXPECT_EQ(menu.server_history_position, -1);
}

TEST_F(MultiplayerMenu, HistoryWalkSkipsTheCurrentText)
{
    strcpy(cfg_server_history.slots[0], "alpha:19800");
    strcpy(cfg_server_history.slots[1], "beta");
    widget_textfield_set(&cfg_server_name, "alpha:19800");
    // Slot 0 is the newest entry, and page up goes to older ones. The typed text equals slot 0, so
    // after the way back the field reads the same at positions 0 and -1, and only the position
    // tells them apart.
    struct {
        int key;
        const char *want;
        int position;
    } steps[] = {
        {widget_keys.page_up, "beta", 1}, // slot 0 equals the text: straight to slot 1
        {widget_keys.page_up, "beta", 1}, // nothing older
        {widget_keys.page_down, "alpha:19800", 0},  {widget_keys.page_down, "alpha:19800", -1},
        {widget_keys.page_down, "alpha:19800", -1},
    };
    for (auto &s : steps) {
        press(s.key);
        EXPECT_STREQ(cfg_server_name.buffer, s.want);
        EXPECT_EQ(menu.server_history_position, s.position);
    }
}

TEST_F(MultiplayerMenu, ConnectRemembersNewServer)
{
    // Fills every slot, so remembering one more server has to shift the others: slot 15 goes from
    // old15 to old14.
    for (int i = 0; i < CFG_HISTORY_SLOTS; i++)
        snprintf(cfg_server_history.slots[i], CFG_HISTORY_SIZE, "old%d", i);
    widget_textfield_set(&cfg_server_name, "new.example.org");
    menu.row = 1;
    press(widget_keys.enter);
    EXPECT_EQ(menu.open, MENU_NONE);
    EXPECT_STREQ(net_conn.target, "new.example.org");
    EXPECT_STREQ(cfg_server_history.slots[0], "new.example.org");
    EXPECT_STREQ(cfg_server_history.slots[1], "old0");
    EXPECT_STREQ(cfg_server_history.slots[15], "old14");
    // The same server again is not remembered twice.
    net_init();
    // With the connection reset, row 1 connects again instead of disconnecting.
    menu_open(MENU_MULTIPLAYER);
    menu.row = 1;
    menu.last_seen = MENU_MULTIPLAYER;
    press(widget_keys.enter);
    // A second entry for the same server would have pushed its first one into slot 1.
    EXPECT_STREQ(cfg_server_history.slots[1], "old0");
}

// Disconnect while still contacting ends the connection at once; once
// the server answered, disconnects are sent until it confirms. The screen
// stays open either way.
TEST_F(MultiplayerMenu, DisconnectKeepsTheScreenOpen)
{
    net_connect("127.0.0.1:1", nullptr);
    menu.row = 1;
    press(widget_keys.enter);
    EXPECT_EQ(menu.open, MENU_MULTIPLAYER);
    EXPECT_FALSE(net_connected());
    net_connect("127.0.0.1:1", nullptr);
    // Stands in for a server that has answered: an open socket and the racing state. The page is
    // still open on row 1, so the same key now takes the confirmed disconnect.
    net_conn.socket = udp_open();
    net_conn.state = NET_RACING;
    press(widget_keys.enter);
    EXPECT_EQ(menu.open, MENU_MULTIPLAYER);
    EXPECT_EQ(net_conn.state, NET_DISCONNECTING);
}

// Request Restart reaches the server only while racing on it; the menus
// close either way.
TEST_F(MultiplayerMenu, RequestRestartWhileRacing)
{
    // Port 0 lets the system pick a free port, which is read back for the target below.
    int server = udp_open_bound("127.0.0.1", 0);
    ASSERT_GE(server, 0);
    char target[32];
    snprintf(target, sizeof target, "127.0.0.1:%d", udp_local_port(server));
    net_connect(target, nullptr);
    ASSERT_TRUE(udp_resolve(&net_conn.server, target, NET_PORT));
    net_conn.socket = udp_open();
    // Slot 4 and nonce 99 are easy to recognise in the packet.
    net_conn.own_slot = 4;
    net_conn.server_nonce = 99;
    // Both states go through the same key press, but only the second may send; the single packet
    // found below proves it.
    for (int state : {NET_READY_SENT, NET_RACING}) {
        net_conn.state = state;
        menu_open(MENU_MULTIPLAYER);
        menu.last_seen = MENU_MULTIPLAYER;
        menu.row = 2;
        press(widget_keys.enter);
        EXPECT_EQ(menu.open, MENU_NONE);
    }
    uint8_t b[64];
    net_address from;
    int n = -1;
    // Polls up to 100 times with a pause of 1 ms, as the receive returns a negative value while
    // nothing has arrived.
    for (int i = 0; i < 100 && n < 0; i++, usleep(1000))
        n = udp_recv(server, b, sizeof b, &from);
    // One type byte and three 32-bit values: 1 + 3 * 4 = 13.
    ASSERT_EQ(n, 13); // one restart request: slot, nonce, 1
    EXPECT_EQ(b[0], NET_RESTART);
    EXPECT_EQ(pkt_u32_at(b + 1), 4u);
    EXPECT_EQ(pkt_u32_at(b + 5), 99u);
    EXPECT_EQ(pkt_u32_at(b + 9), 1u);
    EXPECT_LT(udp_recv(server, b, sizeof b, &from), 0);
    udp_close(server);
}

// The rider table lists the own and the remote riders the server told of.
TEST_F(MultiplayerMenu, RiderTableRows)
{
    // The lines hold bike and skins, number, and name. The second rider gives a bike without
    // skins, which must parse too.
    char own[] = "crf450(2011)|a|b|c|d\n12\nMe", other[] = "kx125\n7\nYou";
    net_parse_rider_info(0, own);
    net_parse_rider_info(5, other);
    net_rider_info[0].gate_kind = GATE_HUMAN;
    net_rider_info[5].gate_kind = GATE_NETWORK;
    net_rider_info[5].ping = 64;
    menu_rider_row row;
    // Slot 1 was never filled, so it yields no row.
    EXPECT_FALSE(menu_multiplayer_row(1, &row));
    ASSERT_TRUE(menu_multiplayer_row(5, &row));
    EXPECT_STREQ(row.slot, "5");
    // At 128 ticks a second, 64 ticks are 500 ms.
    EXPECT_STREQ(row.ping, "500"); // 64 ticks
    EXPECT_STREQ(row.number, "7");
    EXPECT_STREQ(row.bike, "kx125");
    EXPECT_STREQ(row.name, "You");
    ASSERT_TRUE(menu_multiplayer_row(0, &row));
    EXPECT_STREQ(row.name, "Me");
    net_rider_info_clear();
}

// A local race started from a menu while connected leaves the server.
TEST_F(MultiplayerMenu, LocalRaceLeavesTheServer)
{
    net_connect("127.0.0.1:1", nullptr);
    // The server has not answered yet, so the connection ends within this call, with no frame run
    // in between.
    menu_leave_for_race();
    EXPECT_FALSE(net_connected());
    EXPECT_EQ(menu.open, MENU_NONE);
}

} // namespace
