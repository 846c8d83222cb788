// HUD layout and texts: element places, gear cells and needle, lean arc,
// pitboard laps and gaps, lapping notices, title, results rows, penalties
// and the overlay's lines, from riders with gate ticks made here.
#include <gtest/gtest.h>
#include <string.h>

#include "base/util_array.h"
#include "base/util_console.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "tests/view/view_fixture.h"
#include "view/hud.h"

namespace {

// Puts three riders on a made-up track of four gates a lap. A test calls pass for the gate ticks
// first and stand afterwards, because stand copies each rider's gate count and last tick into the
// standings. Ticks run at 128 per second.
class Hud : public ::testing::Test {
protected:
    rider *riders[3] = {};
    int saved_gates[3];
    void SetUp() override
    {
        // Saved before the assertion on sim_open, because TearDown runs even when SetUp stops
        // there and would otherwise write back garbage.
        saved_gates[0] = current_track.checkpoint_count;
        saved_gates[1] = current_track.first_lap_count;
        saved_gates[2] = current_track.normal_lap_count;
        ASSERT_EQ(sim_open(), 1);
        clear_world();
        memset(&hud_world, 0, sizeof hud_world);
        current_track.checkpoint_count = 4;
        current_track.first_lap_count = 5; // lap lines at gates 4, 8, 12, ...
        current_track.normal_lap_count = 4;
        // With the gate drop at tick 0, a gate's tick is also the race time at which it was
        // passed.
        sim_state.gate_drop_tick = 0;
        const char *numbers[3] = {"7", "12", "401"};
        for (int i = 0; i < 3; i++) {
            riders[i] =
                rider_create("crf450(2011)", i, numbers[i], nullptr, nullptr, nullptr, nullptr);
            world_state.slot_riders[i] = riders[i];
        }
    }
    void TearDown() override
    {
        for (rider *r : riders)
            rider_free(r);
        clear_world();
        current_track.checkpoint_count = saved_gates[0];
        current_track.first_lap_count = saved_gates[1];
        current_track.normal_lap_count = saved_gates[2];
        // Also drops pointers that a test may have stored, such as the overlay test's frame times,
        // which live on that test's stack.
        memset(&hud_world, 0, sizeof hud_world);
        world_state.time_trial = 0;
    }
    // Gates 0..n-1 passed at ticks from the list (first entries) then every 256.
    void pass(int slot, int n, std::initializer_list<int> ticks = {})
    {
        rider *r = riders[slot];
        // Emptied first so that a second call replaces the rider's gates instead of adding to
        // them.
        r->gate_ticks.count = 0;
        auto it = ticks.begin();
        int t = 0;
        for (int i = 0; i < n; i++) {
            // Without a list, gate i gets tick (i + 1) * 256. After a list, the count goes on from
            // its last entry.
            t = it != ticks.end() ? *it++ : t + 256;
            util_array_append(&r->gate_ticks, &t);
        }
        // Must match the number of ticks stored, since stand reads the last tick at index
        // gates_passed - 1.
        r->gates_passed = n;
    }
    void stand(std::initializer_list<int> slots)
    {
        // The order of the list is the race order. Later changes to a rider's ticks don't reach
        // the standings, so they have to be made before this call.
        int i = 0;
        for (int s : slots) {
            rider *r = riders[s];
            int g = r->gates_passed;
            hud_world.standings[i++] = {s, g, g > 0 ? ((int *)r->gate_ticks.items)[g - 1] : 0};
        }
        hud_world.standings_count = i;
    }
};

} // namespace

TEST(HudLayout, ElementsKeepTheirScreenSize)
{
    // Each size and margin grows with the height. Coordinates run from -w to w and -h to h about
    // the window's centre, so the pitboard sits at the lower left and the map at the upper right.
    for (float k : {1.0f, 0.5f, 2.0f}) {
        float h = HUD_H0 * k, w = h * 4 / 3;
        hud_layout l;
        hud_place_elements(w, h, &l);
        EXPECT_FLOAT_EQ(l.tach.scale, 0.25f * k);
        EXPECT_FLOAT_EQ(l.tach.x, w - 0.25f * k); // the dial's right edge on the window's
        EXPECT_FLOAT_EQ(l.tach.y, -h + 0.25f * k);
        EXPECT_FLOAT_EQ(l.pitboard.x, -w);
        EXPECT_FLOAT_EQ(l.pitboard.y, -h);
        EXPECT_FLOAT_EQ(l.pitboard.scale, 0.667f * k);
        EXPECT_FLOAT_EQ(l.map.x + l.map.scale, w);
        EXPECT_FLOAT_EQ(l.map.y, h);
        EXPECT_FLOAT_EQ(l.map.scale, 0.5f * k);
    }
}

TEST(HudLayout, GearCellNeedleAndLeanArc)
{
    // Cells lie three to a row: gear 5 is 3 * 1 + 2, so column 2 of row 1. Gear 9 has no cell and
    // falls back to the first.
    struct {
        int gear, column, row;
    } gears[] = {{0, 0, 0}, {4, 1, 1}, {5, 2, 1}, {9, 0, 0}};
    for (auto &g : gears) {
        int c, r;
        hud_gear_cell(g.gear, &c, &r);
        EXPECT_EQ(c, g.column) << g.gear;
        EXPECT_EQ(r, g.row) << g.gear;
    }
    // The dial is linear with 8000 rpm at the top: 12000 gives (12000 - 8000) * 135 / 8000 = 67.5
    // degrees.
    struct {
        float rpm, degrees;
    } needles[] = {{0, -135}, {8000, 0}, {12000, 67.5f}, {16000, 135}};
    for (auto &n : needles)
        EXPECT_NEAR(hud_needle_degrees(n.rpm), n.degrees, 1e-3f) << n.rpm;
    // The arc is as wide as the lean and has one end fixed at a quarter turn, on the side given by
    // the lean's sign. The start is the larger angle in both cases. Red sets in between 0.6283 and
    // 0.63 radians, about 36 degrees either way.
    struct {
        float a;
        int red;
        float start, end;
    } arcs[] = {
        {0.6283f, 0, 0.6283f - 1.5707963f, -1.5707963f},
        {0.63f, 1, 0.63f - 1.5707963f, -1.5707963f},
        {-0.7f, 1, 1.5707963f, 1.5707963f - 0.7f},
        {-0.2f, 0, 1.5707963f, 1.5707963f - 0.2f},
    };
    for (auto &a : arcs) {
        float s, e;
        int red;
        hud_lean_arc(a.a, &s, &e, &red);
        EXPECT_EQ(red, a.red) << a.a;
        EXPECT_NEAR(s, a.start, 1e-5f);
        EXPECT_NEAR(e, a.end, 1e-5f);
    }
}

TEST(HudLayout, TimesAndRaceTitle)
{
    char t[HUD_TEXT], name[HUD_TEXT], length[HUD_TEXT];
    // Tenths are cut off, not rounded: 75.55 would otherwise read 1:15.6.
    hud_format_tenths(t, sizeof t, 75.55f);
    EXPECT_STREQ(t, "1:15.5");
    hud_format_millis(t, sizeof t, 62.125f);
    EXPECT_STREQ(t, "1:02.125");
    memset(&hud_world, 0, sizeof hud_world);
    hud_world.title = "Canyon";
    // Race length is in ticks: 15360 / 128 is 120 seconds, shown as 2 minutes. The title is solid
    // up to 2 seconds, fades over the next one (0.5 at 2.5) and is gone at 3.
    struct {
        int ticks, laps;
        float t;
        int shown;
        float alpha;
        const char *length;
    } cases[] = {
        {0, 3, 1, 1, 1, "3 laps"},
        {15360, 0, 2.5f, 1, 0.5f, "2 minutes"},
        {23040, 2, 2, 1, 1, "3 minutes + 2 laps"},
        {0, 3, 3, 0, 0, nullptr},
    };
    for (auto &c : cases) {
        hud_world.length_ticks = c.ticks, hud_world.laps = c.laps;
        float alpha = -1;
        ASSERT_EQ(hud_title_texts(c.t, name, length, HUD_TEXT, &alpha), c.shown) << c.t;
        if (!c.shown)
            continue;
        EXPECT_STREQ(name, "Canyon");
        EXPECT_STREQ(length, c.length);
        EXPECT_FLOAT_EQ(alpha, c.alpha);
    }
}

TEST_F(Hud, PitboardLapsPositionGapAndTimes)
{
    // Laps of 10 s, 8 s and 7.03 s for the leader; one lap only for slot 1.
    pass(0, 13, {128, 256, 512, 768, 1280, 1536, 1792, 2048, 2304, 2560, 2816, 3000, 3204});
    // Five gates make just the first lap, which ends at tick 1408.
    pass(1, 5, {200, 400, 600, 800, 1408});
    stand({0, 1});
    hud_pitboard p;
    hud_pitboard_texts(riders[0], 0, &p);
    EXPECT_STREQ(p.number, "7");
    // The pitboard names the lap being ridden: 13 gates are 5 + 4 + 4, three full laps, so the
    // rider is on the fourth.
    EXPECT_STREQ(p.lap_position, "L4 P1");
    // The third lap runs from tick 2304 to 3204, and 900 / 128 is 7.03 seconds. It is both the
    // last and the fastest.
    EXPECT_STREQ(p.times, "Last - 0:07.0 Best - 0:07.0");
    int lap;
    EXPECT_NEAR(hud_best_lap(riders[0], &lap), 900 / 128.0f, 1e-4f);
    EXPECT_EQ(lap, 3);
    EXPECT_STREQ(p.gap, "+1.0 "); // gate 4: 1408 against 1280
    hud_pitboard_texts(riders[1], 1, &p);
    EXPECT_STREQ(p.lap_position, "L2 P2");
    EXPECT_STREQ(p.times, "") << "one lap shows no last or best";
    EXPECT_STREQ(p.gap, "-1.0 ");
    world_state.time_trial = 1;
    // In a time trial the times come from these two tick counts, 10 and 8 seconds, and not from
    // the rider's gates. The lap number is left out too.
    world_state.trial_last_lap = 1280, world_state.trial_best_lap = 1024;
    hud_pitboard_texts(riders[1], 1, &p);
    EXPECT_STREQ(p.lap_position, "P2");
    EXPECT_STREQ(p.times, "Last - 0:10.0 Best - 0:08.0");
    world_state.time_trial = 0;
}

TEST_F(Hud, LappingNoticeNamesCloseLappers)
{
    // Leader at gate 13 passes the place of the others' gate 8 shortly
    // after them (slot 1: 1.5 s) or long after (slot 2: 5 s).
    pass(0, 13, {});
    // The tick pass gives the leader's 13th gate, 3328. That gate has index 12, the same place on
    // the track as index 8 one lap earlier.
    int lead_last = 13 * 256;
    pass(1, 9, {100, 200, 300, 400, 500, 600, 700, 800, lead_last - 192});
    pass(2, 9, {100, 200, 300, 400, 500, 600, 700, 800, lead_last - 640});
    stand({0, 1, 2});
    char line[HUD_LAPPING_LINE + 1];
    // 192 ticks are 1.5 seconds, close enough for a notice; the 640 ticks of slot 2 are not.
    EXPECT_EQ(hud_lapping_line(1, line, sizeof line), 1);
    EXPECT_STREQ(line, " 7 (1.5) ");
    EXPECT_EQ(hud_lapping_line(2, line, sizeof line), 0);
    EXPECT_EQ(hud_lapping_line(0, line, sizeof line), 0) << "the leader is lapped by nobody";
}

TEST_F(Hud, ResultRowsOfFinishedRidersOnly)
{
    pass(0, 13, {});
    pass(1, 13, {});
    ((int *)riders[1]->gate_ticks.items)[12] += 320; // 2.5 s behind
    pass(2, 9, {});
    stand({0, 1, 2});
    riders[0]->finished = riders[1]->finished = 1;
    hud_result_row rows[4];
    // The first argument picks the row to highlight, which gets the bar and full brightness. Slot
    // 2 is in the standings but hasn't finished, so two rows come back.
    ASSERT_EQ(hud_result_rows(1, rows, 4), 2);
    EXPECT_STREQ(rows[0].number, "  7");
    EXPECT_STREQ(rows[0].laps, "L3");
    EXPECT_STREQ(rows[0].gap, "");
    EXPECT_FLOAT_EQ(rows[0].grey, 0.75f);
    EXPECT_EQ(rows[0].bar, 0);
    EXPECT_STREQ(rows[1].number, " 12");
    EXPECT_STREQ(rows[1].gap, "  2.500");
    // Slot 1's laps take 1280, 1024 and 1344 ticks, the last one longer by the added 320. The
    // second is the best at 8 seconds.
    EXPECT_STREQ(rows[1].best, "0:08.000");
    EXPECT_STREQ(rows[1].best_lap, "(2)");
    EXPECT_FLOAT_EQ(rows[1].grey, 1);
    EXPECT_EQ(rows[1].bar, 1);
    riders[0]->finished = 0;
    hud_world.standings[0].slot = 0;
    EXPECT_EQ(hud_result_rows(1, rows, 4), 1) << "unfinished rows are skipped";
}

TEST_F(Hud, OneLapRaceShowsNoBestLap)
{
    pass(0, 5, {}); // the first lap's five gates: one lap, never a best one
    stand({0});
    riders[0]->finished = 1;
    hud_result_row rows[1];
    ASSERT_EQ(hud_result_rows(0, rows, 1), 1);
    // Results count completed laps, whereas the pitboard would show L2 after the same five gates.
    EXPECT_STREQ(rows[0].laps, "L1");
    EXPECT_STREQ(rows[0].best, "");
    EXPECT_STREQ(rows[0].best_lap, "");
}

TEST_F(Hud, TotalTimeAndPenaltiesOfFinalResults)
{
    pass(0, 13, {});
    pass(1, 13, {});
    hud_world.results_final = 1;
    // Final results hold slot, gates and tick after penalties. The penalty is the difference from
    // the rider's own record: 13 - 9 gates is one lap and 384 / 128 is 3 seconds. The leader's
    // entry matches his record, so he gets no line.
    hud_world.results[0] = {0, 13, 13 * 256};
    hud_world.results[1] = {1, 9, 13 * 256 + 384}; // a lap and 3 s for cutting
    hud_world.results_count = 2;
    char total[HUD_TEXT], lines[4][HUD_TEXT];
    ASSERT_EQ(hud_penalty_lines(total, sizeof total, lines, 4), 1);
    EXPECT_STREQ(total, "Total Race Time: 0:26.000");
    EXPECT_STREQ(lines[0], " 12 penalized 1 lap 3.00 seconds for cutting track");
}

TEST_F(Hud, OverlayLinesFpsTimePingStatisticsNotices)
{
    // The frame rate shown is that of the slowest frame, 1 / 0.02. Reading it resets both values,
    // worst to 0 and best to 1, so that the next frames set them anew.
    float worst = 0.02f, best = 0.01f;
    hud_world.frame_time_max = &worst, hud_world.frame_time_min = &best;
    hud_world.draw_fps = hud_world.draw_time = hud_world.draw_ping = hud_world.render_stats = 1;
    sim_state.tick = 1000;
    world_state.online = 1, world_state.own_slot = 0;
    // A ping of 32 ticks is 250 ms. The offset is the server estimate less the local tick, 1016 -
    // 1000 = 16 ticks or 125 ms.
    hud_world.ping_ticks = 32, hud_world.server_tick_estimate = 1016;
    memset(&scene_stats, 0, sizeof scene_stats);
    // The stored maximum is below the current count on purpose: the line must show it raised to 7.
    scene_stats.billboards = 7, scene_stats.billboards_max = 3;
    // Clears what earlier tests printed, which could otherwise turn up among the notices.
    util_console_clear();
    util_console_print("first notice");
    util_console_print("second notice");
    util_console.notice_count = 2;
    char lines[HUD_INFO_LINES][HUD_TEXT];
    int n = hud_info_lines(lines, HUD_INFO_LINES);
    const char *want[] = {"FPS - 50",
                          "Time - 0:07.8 ",
                          "Ping - 250ms (125ms offset)",
                          "Ground polygons - 0 max=0",
                          "Model polygons - 0 max=0",
                          "Billboards - 7 max=7",
                          "Decals - 0 max=0",
                          "Texture Changes - 0 max=0",
                          "Shader Changes - 0 max=0",
                          "first notice",
                          "second notice"};
    // Stops here on a wrong count, because the loop below would read past the 11 expected lines if
    // n were larger.
    ASSERT_EQ(n, 11);
    for (int i = 0; i < n; i++)
        EXPECT_STREQ(lines[i], want[i]);
    EXPECT_EQ(worst, 0);
    EXPECT_EQ(best, 1.0f);
    // The offset comes to about 16.8 billion ms, and the text then shows the lowest int. With the
    // other lines switched off, ping is the only one left.
    hud_world.server_tick_estimate = 2147483000; // beyond an int of milliseconds
    world_state.online = 1;
    hud_world.draw_fps = hud_world.draw_time = hud_world.render_stats = 0;
    util_console.notice_count = 0;
    ASSERT_EQ(hud_info_lines(lines, HUD_INFO_LINES), 1);
    EXPECT_STREQ(lines[0], "Ping - 250ms (-2147483648ms offset)");
}
