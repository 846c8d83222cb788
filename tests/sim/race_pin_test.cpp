// The simulation's results pinned bit for bit: robots racing on the default
// track with the game's wiring must end every stretch in the very poses and
// velocities recorded before any speed work. A change that is meant to alter
// the riding (a mend, or new game data) records new hashes on its own.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <stdio.h>

#include "tests/sim/robot_race.h"
#include "tests/support/ts_need.h"

namespace {

struct pin {
    int robots;
    int after_drop;    // ticks after the gate drop
    uint64_t expected; // robot_race_hash then
};

class RacePin : public ::testing::Test {
protected:
    void SetUp() override { TS_NEED(robot_race_open(), "default track not built"); }
    void TearDown() override { robot_race_close(); }
};

// Each stretch of one race: the gate, the start and the first turns.
const pin kPins[] = {
    {40, 0, 0x04b8b855d7392787ull},
    {40, 256, 0x7832d952e574c941ull},
    {40, 1024, 0x21c652497fd2808eull},
};

TEST_F(RacePin, FortyRobotsRideTheRecordedRace)
{
    ASSERT_EQ(robot_race_start(40), 1);
    int drop = sim_state.gate_drop_tick;
    for (const pin &p : kPins) {
        while (sim_state.tick < drop + p.after_drop)
            world_tick();
        uint64_t h = robot_race_hash();
        EXPECT_EQ(h, p.expected) << "tick " << sim_state.tick << ": 0x" << std::hex << h;
    }
}

} // namespace
