// Bike setup pages through their key handlers (no rider is viewed here, so
// only the settings change).
#include <gtest/gtest.h>

#include "game/rules/setup.h"
#include "game/ui/menu.h"
#include "net/net.h"
#include "sim/rider_controls.h"
#include "tests/game/cfg_test_support.h"

namespace {

// Drives the bike setup pages by sending key codes through the menu router, then reads the global
// menu state and settings they change. A test puts the menu on a page and row with open, and press
// sends each key in a frame of its own. Defaults are restored before and after each test, since
// the settings outlive the fixture.
struct BikeMenus : ::testing::Test {
    void SetUp() override
    {
        cfgtest::restore_defaults();
        ASSERT_EQ(widget_keys_init(), 1);
        menu_reset();
        widget_pointer = {-100, -100};
    }
    void TearDown() override
    {
        menu_reset();
        cfgtest::restore_defaults();
    }
    void open(int id, int row)
    {
        menu_open(id);
        menu.last_seen = id;
        // Set after menu_open, because a newly opened page starts on row 0.
        menu.row = row;
    }
    void press(int key, int times = 1)
    {
        for (int i = 0; i < times; i++) {
            menu_frame_begin();
            menu_route_key(key, 0, 0);
        }
    }
};

TEST_F(BikeMenus, RowsClampAndSubPagesOpen)
{
    struct {
        int screen, last;
    } pages[] = {{MENU_BIKE_SETUP, 23}, {MENU_SUSPENSION, 16}, {MENU_STABILITY, 12}};
    for (auto &p : pages) {
        open(p.screen, 0);
        // 40 presses outrun the longest page, and a highlight that wrapped would show: with 24
        // rows it would end on row 16 instead of 23.
        press(widget_keys.down, 40);
        EXPECT_EQ(menu.row, p.last) << p.screen;
    }
    struct {
        int row, opens;
    } links[] = {{1, MENU_SUSPENSION}, {2, MENU_STABILITY}, {0, MENU_MAIN}};
    for (auto &l : links) {
        open(MENU_BIKE_SETUP, l.row);
        press(widget_keys.enter);
        EXPECT_EQ(menu.open, l.opens);
        EXPECT_EQ(menu.row, 0);
    }
    // Row 0 leads one level up: from here to Bike Setup, and from Bike Setup to the main menu.
    open(MENU_SUSPENSION, 0);
    press(widget_keys.enter);
    EXPECT_EQ(menu.open, MENU_BIKE_SETUP);
}

TEST_F(BikeMenus, StarOpensAdvancedStabilityAndStabilityReappliesPreset)
{
    open(MENU_BIKE_SETUP, 10);
    setup_stability.value = 100;
    press('*');
    EXPECT_EQ(menu.open, MENU_STABILITY);
    EXPECT_DOUBLE_EQ(setup_stability.value, 100);

    // Learns the leveling that stability 99 gives, then overwrites it with 77.5. The slider still
    // stands at 100, so one step left reaches 99, and only applying the preset again can bring the
    // learned value back.
    setup_apply_stability(99);
    double at_99 = setup_leveling.value;
    setup_leveling.value = 77.5;
    open(MENU_BIKE_SETUP, 10);
    press(widget_keys.left);
    EXPECT_DOUBLE_EQ(setup_stability.value, 99);
    EXPECT_DOUBLE_EQ(setup_leveling.value, at_99);
    EXPECT_FLOAT_EQ(rider_player_settings.leveling, (float)at_99);
}

TEST_F(BikeMenus, SlidersChangeOnlyTheSettingWithoutLocalRider)
{
    open(MENU_SUSPENSION, 1);
    double before = setup_fork_compression_adjustment.value;
    press(widget_keys.right);
    EXPECT_DOUBLE_EQ(setup_fork_compression_adjustment.value, before + 1);
    open(MENU_STABILITY, 3);
    before = setup_roll_limit_angle.value;
    press(widget_keys.left);
    EXPECT_DOUBLE_EQ(setup_roll_limit_angle.value, before - 1);
}

TEST_F(BikeMenus, ChoosingBikeResetsGraphicsOnlyWhenItChanges)
{
    open(MENU_BIKE_SETUP, 3);
    press(widget_keys.enter);
    ASSERT_EQ(menu.open, MENU_CHOOSER);
    EXPECT_STREQ(menu.chooser.title, "Choose Bike");
    // The remainder wraps from the last bike to the first, so this differs from the current bike
    // as long as there are two or more.
    int other = (setup_bike.index + 1) % setup_bike.count;
    menu_chooser_set_bike(other);
    EXPECT_EQ(setup_bike.index, other);
    EXPECT_STREQ(cfg_choice_name(&setup_bike_texture), "default");
    menu_chooser_set_bike(other);
    EXPECT_EQ(setup_bike.index, other);
}

// Every change of what the rider info tells (bike, name, number and the
// four skins) is noted for the server; other rows are not.
TEST_F(BikeMenus, RiderInfoChangesAreNotedForTheServer)
{
    struct {
        int row;
        int key;
        int noted;
    } cases[] = {
        {3, 0, 1},                                    // Bike, a step of the choice
        {4, 'a', 1},                                  // Name
        {5, '7', 1},                                  // Number
        {6, 0, 1},   {7, 0, 1}, {8, 0, 1}, {9, 0, 1}, // the skins
        {15, 0, 0},                                   // Arcade Physics
    };
    for (auto &c : cases) {
        // The flag stays set once raised, so each case starts from 0.
        net_conn.rider_info_changed = 0;
        open(MENU_BIKE_SETUP, c.row);
        // A key of 0 in the table stands for a step right; Name and Number need a typed character
        // instead.
        press(c.key ? c.key : widget_keys.right);
        EXPECT_EQ(net_conn.rider_info_changed, c.noted) << c.row;
    }
    net_conn.rider_info_changed = 0;
    // Picks a bike other than the current one, this time through the chooser instead of the row's
    // keys.
    menu_chooser_set_bike(setup_bike.index == 0 ? 1 : 0);
    EXPECT_EQ(net_conn.rider_info_changed, 1);
    net_conn.rider_info_changed = 0;
}

} // namespace
