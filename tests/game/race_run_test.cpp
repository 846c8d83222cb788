// Whole races over the world tick with robots whose gate passages the test
// schedules: the finish, the results file, and the same race twice.
#include <fstream>
#include <sstream>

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
    void TearDown() override
    {
        world_hook.autopilot_learn = nullptr;
        RaceTrack::TearDown();
    }
    // Runs a three-robot race of two laps to its end; the results file
    // without its date.
    std::string run()
    {
        world_hook.autopilot_learn = scheduled_gates;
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
