// Camera rules, rider choice, screenshot numbers, channels and video modes.
#include <gtest/gtest.h>

#include "game/rules/cfg_video_modes.h"
#include "game/rules/control_channels.h"
#include "game/rules/race.h"
#include "game/shell/loop.h"
#include "game/shell/loop_camera.h"
#include "game/shell/screenshot.h"
#include "platform/wenk.h"

namespace {

// Checks small rule functions of the game loop, mostly by comparing tables of inputs with the
// results wanted. Most results depend on the arguments alone. The key test differs: key presses
// and releases are stored in a control table, and control_channels_sum turns the table's present
// state into channel values, so the order of its calls matters. The video mode test builds lists
// that it must free.
TEST(Camera, CycleOrder)
{
    const int plain[][2] = {{0, 3}, {3, 4}, {4, 0}, {5, 5}, {2, 3}};
    for (const auto &c : plain)
        EXPECT_EQ(camera_cycle(c[0], 0), c[1]) << c[0];
    EXPECT_EQ(camera_cycle(0, 1), 2);
    EXPECT_EQ(camera_cycle(2, 1), 3);
}

TEST(Camera, FrameModeChoice)
{
    // With no track the result is 5, and with no viewed rider it is 4. Otherwise the mode is kept,
    // except that 5 becomes 0, and so does 4 when the rider is local.
    const struct {
        int mode, track, viewed, local, want;
    } cases[] = {
        {5, 1, 1, 0, 0}, {4, 1, 1, 1, 0}, {3, 1, 1, 1, 3}, {2, 1, 1, 1, 2},
        {4, 1, 1, 0, 4}, {0, 1, 0, 0, 4}, {3, 0, 1, 1, 5}, {5, 1, 0, 0, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(camera_choose(c.mode, c.track, c.viewed, c.local), c.want)
            << c.mode << c.track << c.viewed << c.local;
}

TEST(Standings, PreviousAndNextStopAtTheEnds)
{
    EXPECT_EQ(standings_neighbour(0, 5, -1), 0);
    EXPECT_EQ(standings_neighbour(4, 5, +1), 4);
    EXPECT_EQ(standings_neighbour(2, 5, +1), 3);
    // An index equal to the count stands for a rider without a place; both directions then lead to
    // the last place, 4.
    EXPECT_EQ(standings_neighbour(5, 5, -1), 4); // not in the standings
    EXPECT_EQ(standings_neighbour(5, 5, +1), 4);
}

TEST(Warp, LineUpMovesOneGateOn)
{
    // Each kind moves one place up the array and the last wraps round to the front, so the 3 at
    // index 4 ends at index 0.
    int kinds[5] = {2, 0, 1, 0, 3};
    race_rotate_lineup(kinds, 5, 1);
    const int want[5] = {3, 2, 0, 1, 0};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(kinds[i], want[i]) << i;
}

TEST(Screenshot, NumbersContinueAfterTheHighest)
{
    // The highest number is 12, whatever the extension, so the next is 13. The 99 lies in a
    // subfolder and does not count.
    const char *some[] = {"screenshot007.png", "screenshot12.ppm", "screenshots.txt",
                          "x/screenshot99.png", 0};
    EXPECT_EQ(screenshot_first_number(some), 13u);
    const char *none[] = {"zzzz.vok", 0};
    EXPECT_EQ(screenshot_first_number(none), 1u);
}

TEST(ControlChannels, KeysFeedTheirChannelsWithScale)
{
    control_table_entry t[CONTROL_TABLE_ENTRIES + 1];
    control_table_copy(t);
    control_binding b[CFG_BINDINGS] = {};
    // Gives every binding its own code, so that a key press can be traced to a single binding.
    for (int i = 0; i < CFG_BINDINGS; i++)
        b[i].key_code = 0x1000 + i;
    control_channel ch;
    // The return value is the number of bindings the key fed: 1 here, 0 for the unbound 0x2000 and
    // 2 for a shared key.
    EXPECT_EQ(control_table_key(t, b, b[CFG_BIND_LEFT].key_code, 1), 1);
    EXPECT_EQ(control_table_key(t, b, b[CFG_BIND_LEAN_FORWARD].key_code, 1), 1);
    EXPECT_EQ(control_table_key(t, b, b[CFG_BIND_DOWNSHIFT].key_code, 1), 1);
    EXPECT_EQ(control_table_key(t, b, 0x2000, 1), 0);
    control_channels_sum(t, &ch);
    EXPECT_EQ(ch.value[CHANNEL_STEER], 1);
    EXPECT_EQ(ch.value[CHANNEL_LEAN], -1);
    EXPECT_EQ(ch.value[CHANNEL_SHIFT], -1);
    // Left is still held, so right's -1 cancels its +1 and steering sums to 0.
    control_table_key(t, b, b[CFG_BIND_RIGHT].key_code, 1);
    control_table_key(t, b, b[CFG_BIND_DOWNSHIFT].key_code, 0);
    control_channels_sum(t, &ch);
    EXPECT_EQ(ch.value[CHANNEL_STEER], 0);
    EXPECT_EQ(ch.value[CHANNEL_SHIFT], 0);
    // Two bindings on one key both follow it.
    b[CFG_BIND_THROTTLE].key_code = 0x1039;
    b[CFG_BIND_CLUTCH].key_code = 0x1039;
    EXPECT_EQ(control_table_key(t, b, 0x1039, 1), 2);
    control_channels_sum(t, &ch);
    EXPECT_EQ(ch.value[CHANNEL_THROTTLE], 1);
    EXPECT_EQ(ch.value[CHANNEL_CLUTCH], 1);
}

TEST(ControlChannels, AxisMapping)
{
    EXPECT_FLOAT_EQ(control_axis_value(0, 0.0625f, 0.9375f), 0);
    // 16384 is half of full scale. Measured from the dead zone's edge at 0.0625 over the 0.875 up
    // to 0.9375, that gives 0.5.
    EXPECT_FLOAT_EQ(control_axis_value(16384, 0.0625f, 0.9375f), (0.5f - 0.0625f) / 0.875f);
    EXPECT_FLOAT_EQ(control_axis_value(32767, 0.0625f, 0.9375f), 1);
    // Negative limits select the axis's other half: its readings come out positive, and readings
    // on the positive side give 0.
    EXPECT_FLOAT_EQ(control_axis_value(-16384, -0.0625f, -0.9375f), (0.5f - 0.0625f) / 0.875f);
    EXPECT_FLOAT_EQ(control_axis_value(16384, -0.0625f, -0.9375f), 0);
}

TEST(VideoModes, OnlyModesOfTheFirstModesDepth)
{
    // The first row sets the depth to 32, which drops 640x480 at 16. The row of zeros ends the
    // table.
    const wenk_display_mode rows[] = {
        {1280, 1024, 32}, {640, 480, 16}, {800, 600, 32}, {1024, 768, 32}, {0, 0, 0}};
    video_mode_list l;
    cfg_video_modes_build_from(&l, rows);
    const char *names[] = {"Default Fullscreen", "Windowed", "1280x1024", "800x600", "1024x768"};
    // Two fixed entries come before the three modes, so 800x600 is at index 3. A null table leaves
    // just those two.
    ASSERT_EQ(l.count, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(l.name_ptrs[i], names[i]);
    EXPECT_EQ(l.name_ptrs[5], nullptr);
    EXPECT_EQ(l.widths[1], 0);
    EXPECT_EQ(l.heights[3], 600);
    cfg_video_modes_free(&l);
    cfg_video_modes_build_from(&l, 0);
    EXPECT_EQ(l.count, 2);
    cfg_video_modes_free(&l);
}

} // namespace
