// Setup pages: graphics presets, roost density and control capture.
#include <gtest/gtest.h>

#include <vector>

#include "game/shell/shell_run.h"
#include "game/ui/menu.h"
#include "platform/wenk_input.h"
#include "sim/roost.h"
#include "tests/game/cfg_test_support.h"
#include "tests/support/ts_wiring.h"

namespace {

// Drives the setup pages by key presses and checks that a change reaches the settings and the
// running game at once. Tests open a page, move with press and read menu, the cfg values and the
// control bindings. Both SetUp and TearDown reset the menu, so a control capture left waiting
// cannot swallow the next test's keys. The choice of a joystick axis is checked directly on lists
// of readings.
struct SetupMenus : ::testing::Test {
    void SetUp() override
    {
        cfgtest::restore_defaults();
        ASSERT_EQ(widget_keys_init(), 1);
        menu_reset();
        widget_pointer = {-100, -100};
        ts_wire();
    }
    void TearDown() override
    {
        menu_reset();
        cfgtest::restore_defaults();
    }
    void open(int id)
    {
        menu_open(id);
        menu.last_seen = id;
    }
    void press(int key, int times = 1)
    {
        for (int i = 0; i < times; i++) {
            menu_frame_begin();
            // Every key sent here must be reported as handled, even one that changes nothing.
            EXPECT_EQ(menu_route_key(key, 0, 0), 1);
        }
    }
};

TEST_F(SetupMenus, PresetRowsApplyAndCustomShows)
{
    open(MENU_GRAPHICS);
    for (int column = 0; column < CFG_GRAPHICS_COLUMNS; column++) {
        // Preset rows start at 2, one for each column of the preset table.
        menu.row = 2 + column;
        press(widget_keys.enter);
        int m = menu_graphics_preset_matched();
        EXPECT_GE(m, column); // an identical later column would win
    }
    cfg_graphics_preset_apply(2);
    EXPECT_EQ(menu_graphics_preset_matched(), 2);
    // One step away from the preset is enough for no column to match, which gives -1.
    cfg_roost_density.value += 1;
    EXPECT_EQ(menu_graphics_preset_matched(), -1);
    press(widget_keys.down, 30);
    EXPECT_EQ(menu.row, 13);
}

TEST_F(SetupMenus, RoostDensityTakesEffectAtOnce)
{
    open(MENU_ADVANCED_GRAPHICS);
    press(widget_keys.down, 9);
    EXPECT_EQ(menu.row, 9);
    // Starts at the maximum so that Left has room to lower it.
    cfg_roost_density.value = cfg_roost_density.maximum;
    press(widget_keys.left);
    // The simulation and the shell options each hold a copy, and both must follow before the page
    // is left.
    EXPECT_EQ(roost_config.percentage, (int)cfg_roost_density.value);
    EXPECT_EQ(shell_opts.roost_percentage, (int)cfg_roost_density.value);
    press(widget_keys.down, 5);
    EXPECT_EQ(menu.row, 10);
    press(widget_keys.up, 20);
    press(widget_keys.enter); // Back
    EXPECT_EQ(menu.open, MENU_GRAPHICS);
}

TEST_F(SetupMenus, CaptureTakesKeyOrIsCancelled)
{
    open(MENU_CONTROLS);
    control_binding &throttle = cfg_bindings[CFG_BIND_THROTTLE];
    // The pointer itself is kept: a cancelled capture must leave the binding untouched, not merely
    // equal.
    const char *old_name = throttle.key_name;
    press(widget_keys.down);
    press(' '); // space may be the key wanted: no capture
    EXPECT_EQ(menu.capture, nullptr);
    press(widget_keys.enter);
    EXPECT_EQ(menu.capture, &throttle);
    // Row 5 gets a rectangle by hand so that the pointer at (50, 50) is really over it.
    widget_rect *const *rows = menu_rows();
    *rows[5] = {0, 0, 100, 100};
    menu_pointer_moved(50, 50, 0, 0); // no highlight moves while capturing
    EXPECT_EQ(menu.row, 1);
    // During a capture Esc ends the capture alone; the page stays open.
    press(widget_keys.esc);
    EXPECT_EQ(menu.capture, nullptr);
    EXPECT_EQ(menu.open, MENU_CONTROLS);
    EXPECT_EQ(throttle.key_name, old_name);

    press(widget_keys.enter);
    int f5 = 0;
    ASSERT_EQ(wenk_key_code_from_name(&f5, "F5"), 1);
    press(f5);
    EXPECT_EQ(menu.capture, nullptr);
    EXPECT_STREQ(throttle.key_name, "F5");
    EXPECT_EQ(throttle.key_code, f5);
    // A control has either a key or an axis, so taking a key clears the axis.
    EXPECT_EQ(throttle.axis_name, nullptr);
}

TEST(SetupCapture, AxisPastHalfWayWins)
{
    // The winner is the reading of greatest size, whatever its sign, if beyond 16384. In the third
    // case 30000 beats 20000, giving index 2; in the last, 32768 beats 32767. No readings give -1.
    struct {
        std::vector<int> readings;
        int want;
    } cases[] = {
        {{}, -1},
        {{100, 16384, -16000}, -1}, // exactly half way is not past it
        {{100, 20000, -30000}, 2},  // pushed fully negative
        {{32767, -32768, 0}, 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(menu_capture_pick_axis(c.readings.data(), (int)c.readings.size()), c.want);
}

} // namespace
