// Whole races over the world tick with robots whose gate passages the test
// schedules: the finish, the results file, and the same race twice.
#include <fstream>
#include <sstream>

#include "autopilot/autopilot.h"
#include "tests/game/race_fixture.h"

namespace {

// Each rider passes his next gate every 200 + 37 x slot ticks after the
// drop, until he has finished.
void scheduled_gates(rider *r)
{
    if (r->finished)
        return;
    int g = r->gates_passed;
    int last = g ? timing_gate_tick(r, g - 1) : sim_state.gate_drop_tick;
    if (sim_state.tick - last >= 200 + 37 * r->slot_index)
        timing_pass_gate(r);
}

struct RaceRun : RaceTrack {
    // Runs a three-robot race of two laps to its end; the results file
    // without its date.
    std::string run()
    {
        ts_wire({race_test_small_roster,
                 {"sim.autopilot_learn", "the robots pass their gates on the test's schedule",
                  [](ts_wiring *w) { w->sim.autopilot_learn = scheduled_gates; }}});
        sim_state.tick = 0;
        race_with({{0, GATE_ROBOT}, {1, GATE_ROBOT}, {2, GATE_ROBOT}}, 0, 2);
        while (!race.results_final && sim_state.tick < 20000)
            world_tick();
        std::ifstream f(root + "/Trelvane/results.txt", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::string text = s.str();
        size_t date = text.find("Date=");
        return date == std::string::npos ? "<missing>" : text.substr(text.find("\r\n", date));
    }
};

TEST_F(RaceRun, RunsToItsFinishAndRepeats)
{
    std::string first = run();
    ASSERT_TRUE(race.results_final);
    ASSERT_EQ(race_results_count, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(race_results[i].slot, i);
        EXPECT_EQ(race_results[i].gates, 6);
        EXPECT_TRUE(race_rider(i)->finished);
    }
    // Header, three rows, then per rider a blank line, the count and two laps.
    int lines = 0;
    for (size_t p = 0; (p = first.find("\r\n", p)) != std::string::npos; p += 2)
        lines++;
    EXPECT_EQ(lines, 1 + 1 + 3 + 3 * 4);
    EXPECT_NE(first.find("|    2 |   0:"), std::string::npos) << first;
    EXPECT_EQ(run(), first);
}

} // namespace

namespace {

using RaceRide = RaceTrack;

TEST_F(RaceRide, RiddenGatesReachTheStandings)
{
    race_with({{0, GATE_HUMAN}});
    rider *r = race_rider(0);
    ASSERT_NE(r, nullptr);
    // Straight down -z from the grid through the first two gates.
    for (int t = 0; t < 3000 && timing_gates_passed(r) < 2; t++) {
        rider_set_clutch(r, 1);
        rider_set_throttle(r, 0.6f);
        world_tick();
    }
    ASSERT_EQ(timing_gates_passed(r), 2);
    int first = timing_gate_tick(r, 0), second = timing_gate_tick(r, 1);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    ASSERT_EQ(race_standings_count, 1);
    EXPECT_EQ(race_standings[0].gates, 2);
    EXPECT_EQ(race_standings[0].tick, second);
}

} // namespace
