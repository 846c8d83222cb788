// Multiplayer page: the Server field's history and Connect.
#include <gtest/gtest.h>

#include <string.h>

#include "game/menu.h"
#include "net/net.h"
#include "tests/game/cfg_test_support.h"

namespace {

struct MultiplayerMenu : ::testing::Test {
    void SetUp() override {
        cfgtest::restore_defaults();
        ASSERT_EQ(widget_keys_init(), 1);
        menu_reset();
        menu_open(MENU_MULTIPLAYER);
        menu.last_seen = MENU_MULTIPLAYER;
        menu.row = 3;
        memset(&cfg_server_history, 0, sizeof cfg_server_history);
        net_init();
    }
    void TearDown() override {
        net_init();
        menu_reset();
        cfgtest::restore_defaults();
    }
    void press(int key) {
        menu_frame_begin();
        menu_route_key(key, 0, 0);
    }
};

TEST_F(MultiplayerMenu, PageUpWithEmptyHistoryChangesNothing) {
    widget_textfield_set(&cfg_server_name, "typed");
    press(widget_keys.page_up);
    EXPECT_STREQ(cfg_server_name.buffer, "typed");
    EXPECT_EQ(menu.server_history_position, -1);
}

TEST_F(MultiplayerMenu, HistoryWalkSkipsTheCurrentText) {
    strcpy(cfg_server_history.slots[0], "alpha:19800");
    strcpy(cfg_server_history.slots[1], "beta");
    widget_textfield_set(&cfg_server_name, "alpha:19800");
    struct { int key; const char *want; int position; } steps[] = {
        {widget_keys.page_up, "beta", 1},        // slot 0 equals the text: straight to slot 1
        {widget_keys.page_up, "beta", 1},        // nothing older
        {widget_keys.page_down, "alpha:19800", 0},
        {widget_keys.page_down, "alpha:19800", -1},
        {widget_keys.page_down, "alpha:19800", -1},
    };
    for (auto &s : steps) {
        press(s.key);
        EXPECT_STREQ(cfg_server_name.buffer, s.want);
        EXPECT_EQ(menu.server_history_position, s.position);
    }
}

TEST_F(MultiplayerMenu, ConnectRemembersNewServer) {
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
    menu_open(MENU_MULTIPLAYER);
    menu.row = 1;
    menu.last_seen = MENU_MULTIPLAYER;
    press(widget_keys.enter);
    EXPECT_STREQ(cfg_server_history.slots[1], "old0");
}

} // namespace
