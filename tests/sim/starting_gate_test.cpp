// The starting gate in the world tick: the false start of the local rider
// and the bars over the gate statues.
#include <gtest/gtest.h>

#include "base/util_console.h"
#include "sim/rider_controls.h"
#include "sim/starting_gate.h"
#include "tests/sim/world_tick_fixture.h"

TEST_F(World, FalseStartHoldsTheRiderUntilFifteenSecondsAfterTheDrop)
{
    world_state.online = 1;
    world_state.own_slot = 0;
    world_state.own_start_gate = 0;
    rider *r = add(0, WORLD_KIND_LOCAL, 500, 500);
    body_pos(r->rider_bodies[RIDER_FRAME], starting_gate.start_position);
    starting_gate_set_drop(256);
    ticks(10);
    EXPECT_EQ(starting_gate.false_start_hold, 0) << "standing still is no false start";
    rider_translate(r, 0, 0, -4);
    util_console_clear();
    world_tick();
    int tick = sim_state.tick - 1;
    EXPECT_EQ(starting_gate.false_start_hold, STARTING_GATE_FALSE_START_TICKS + 256 - tick);
    EXPECT_STREQ(util_console.lines[0], "15 second false start penalty");
    rider_set_throttle(r, 1);
    world_tick();
    EXPECT_EQ(r->controls.throttle, 0);
    EXPECT_EQ(r->controls.front_brake, 1);
    EXPECT_EQ(r->controls.clutch, 0);
    EXPECT_EQ(starting_gate.false_start_hold, STARTING_GATE_FALSE_START_TICKS + 256 - tick - 1);
    EXPECT_EQ(util_console.lines[1][0], 0) << "printed once";
}

// The bars stand until the drop and then fall in 1/8 s whatever leans on
// them: a rider against his gate in every tick does not hold it up, and a
// race set up long after its drop (a time trial) has its bars fall too.
TEST_F(World, GateBarsFallAfterTheDropWhateverLeansOnThem)
{
    const struct {
        const char *what;
        int drop, leaned;
    } cases[] = {{"leaned on in every tick", 4, 1}, {"set up 20 s after the drop", -2560, 0}};
    int s = add_statue(500, 0, 400, 1);
    statue *st = (statue *)util_array_at(&current_track.statues, s);
    current_track.start_gate_count = 1;
    current_track.start_gates[0].statue = s;
    for (const auto &c : cases) {
        sim_state.tick = 0;
        starting_gate_set_drop(c.drop);
        world_tick_reset();
        EXPECT_EQ(starting_gate.bar_state[0], 1.0f) << c.what;
        while (sim_state.tick <= c.drop)
            world_tick();
        EXPECT_EQ(starting_gate.bar_state[0], 1.0f) << c.what << ": up until the drop";
        for (int i = 0; i < 16; i++) {
            if (c.leaned)
                st->contact_tick = sim_state.tick; // leaned on in the coming tick
            world_tick();
        }
        EXPECT_EQ(starting_gate.bar_state[0], 0.0f) << c.what << ": down in 1/8 s";
        EXPECT_NEAR(st->orientation[4], 1.0f, 1e-5f) << c.what;
    }
    current_track.start_gate_count = 0;
}
