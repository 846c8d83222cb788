// The built starting gate against the riders race set-up puts behind it: on
// every start gate of every built track no bike of the bike table touches a
// gate in any pose of the drop, and with the game's own line-up nobody leans
// on a gate while waiting or while it falls, so every bar falls fully. Riders
// who rev against their gates are let go as the bars fall, unharmed.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include "sim/bike.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/starting_gate.h"
#include "sim/world_tick.h"
#include "tests/tools/db_race_fixture.h"

namespace {

// Poses sampled from bars up (1) to down (0); the tick's own poses, the
// multiples of 1/16, are among them.
const int kPoses = 64;

struct StartGate : BuiltRace {
    static statue *gate_statue(int g)
    {
        return (statue *)util_array_at(&current_track.statues, current_track.start_gates[g].statue);
    }
    // Hit bits of r's parts against every gate with its bars at bar.
    static int touches_a_gate(rider *r, float bar)
    {
        int bits = 0;
        for (int g = 0; g < current_track.start_gate_count; g++) {
            statue *s = gate_statue(g);
            float rot[9], at[3] = {s->x, s->y, s->z};
            starting_gate_bar_orientation(s, bar, rot);
            bits |= rider_parts_vs_shape(r, s->shp, nullptr, at, rot, 0, 0);
        }
        dJointGroupEmpty(sim_state.contact_group);
        return bits;
    }
    // The first pose (0 = up .. kPoses = down) in which a rider on the front
    // row touches a gate, or -1; *slot is his slot.
    static int first_touch(int *slot)
    {
        for (int g = 0; g < current_track.start_gate_count; g++)
            for (int k = 0; k <= kPoses; k++)
                if (rider *r = world_state.slot_riders[g];
                    r && touches_a_gate(r, 1 - (float)k / kPoses)) {
                    *slot = g;
                    return k;
                }
        return -1;
    }
};

// The roster race set-up takes its robots from: every row on one bike.
const char *roster_bike;
race_roster_row one_bike_rows[RACE_LINEUP];
char row_numbers[RACE_LINEUP][8];
int numbered_robot(int gate) { return GATE_ROBOT_NUMBER + 20 + gate; }
int next_robot(int) { return GATE_ROBOT; }

void use_one_bike_roster(const char *bike)
{
    roster_bike = bike;
    for (int i = 0; i < RACE_LINEUP; i++) {
        snprintf(row_numbers[i], sizeof row_numbers[i], "%d", 20 + i);
        one_bike_rows[i] = {row_numbers[i], "kesh",  roster_bike, nullptr,
                            nullptr,        nullptr, nullptr};
    }
    ts_wire({{"race.roster, race.roster_count", "every robot of the field on the one bike measured",
              [](ts_wiring *w) {
                  w->race.roster = one_bike_rows;
                  w->race.roster_count = RACE_LINEUP;
              }}});
}

} // namespace

TEST_F(StartGate, NoBikeTouchesAGateInAnyPoseOfTheDrop)
{
    for (const char *track : db_built_tracks)
        for (int b = 0; b < BIKE_INFO_COUNT; b++) {
            use_one_bike_roster(bike_info_table[b]->name);
            race_on(track, numbered_robot);
            ASSERT_GT(current_track.start_gate_count, 0) << track;
            for (int g = 0; g < current_track.start_gate_count; g++)
                ASSERT_NE(world_state.slot_riders[g], nullptr);
            int slot = -1, pose = first_touch(&slot);
            EXPECT_EQ(pose, -1) << track << ", " << roster_bike << " on gate " << slot << " at bar "
                                << 1 - (float)pose / kPoses;
        }
}

TEST_F(StartGate, TheGameLineUpWaitsClearAndEveryBarFallsFully)
{
    for (const char *track : db_built_tracks) {
        race_on(track, next_robot);
        int gates = current_track.start_gate_count, drop = sim_state.gate_drop_tick;
        ASSERT_GT(gates, 0) << track;
        // The robots hold on the gate and settle on their springs; neither then
        // nor while the bars fall does any rider lean on a gate.
        // (A statue's contact tick is 0 until a rider touches it.)
        for (int g = 0; g < gates; g++)
            gate_statue(g)->contact_tick = -1;
        int leaned = 0;
        while (sim_state.tick <= drop + 16) {
            if (sim_state.tick == drop) {
                int slot = -1, pose = first_touch(&slot);
                EXPECT_EQ(pose, -1) << track << ": settled rider on gate " << slot << " at bar "
                                    << 1 - (float)pose / kPoses;
            }
            int tick = sim_state.tick;
            world_tick();
            for (int g = 0; g < gates; g++)
                leaned += gate_statue(g)->contact_tick == tick;
        }
        EXPECT_EQ(leaned, 0) << track;
        for (int g = 0; g < gates; g++) {
            EXPECT_EQ(starting_gate.bar_state[g], 0.0f) << track << " gate " << g;
            statue *s = gate_statue(g);
            float down[9];
            starting_gate_bar_orientation(s, 0, down);
            for (int k = 0; k < 9; k++)
                EXPECT_FLOAT_EQ(s->orientation[k], down[k]) << track << " gate " << g;
        }
    }
}

// Every rider of the game's line-up under a player's controls revs against
// his gate from 3 s before the drop: each leans on his bar when it drops, the
// bars fall all the same, and the board swinging away neither throws nor
// fells anyone; 2 s after the drop everyone is well off his place.
TEST_F(StartGate, RidersRevvingAgainstTheirGatesAreLetGoUnharmed)
{
    for (const char *track : db_built_tracks) {
        race_on(track, next_robot);
        int gates = current_track.start_gate_count, drop = sim_state.gate_drop_tick;
        float start[TRACK_SLOTS][3];
        for (int g = 0; g < gates; g++) {
            rider *r = world_state.slot_riders[g];
            ASSERT_NE(r, nullptr);
            world_state.slot_kinds[g] = WORLD_KIND_LOCAL;
            r->rider_options |= RIDER_OPT_AUTO_SHIFT | RIDER_OPT_AUTO_DAB;
            const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
            for (int k = 0; k < 3; k++)
                start[g][k] = (float)p[k];
            gate_statue(g)->contact_tick = -1;
        }
        float worst_rise = 0;
        while (sim_state.tick < drop + 256) {
            int tick = sim_state.tick;
            for (int g = 0; g < gates; g++) {
                rider_set_throttle(world_state.slot_riders[g], tick >= drop - 384 ? 1.0f : 0.0f);
                rider_set_clutch(world_state.slot_riders[g], 1);
            }
            world_tick();
            for (int g = 0; g < gates; g++) {
                rider *r = world_state.slot_riders[g];
                if (tick == drop) {
                    EXPECT_EQ(gate_statue(g)->contact_tick, tick)
                        << track << ": rider " << g << " is not against his gate at the drop";
                }
                if (tick == drop + 16) {
                    EXPECT_EQ(starting_gate.bar_state[g], 0.0f) << track << " gate " << g;
                }
                ASSERT_EQ(r->crash_timer, 0) << track << ": rider " << g << " fell at tick "
                                             << tick - drop << " after the drop";
                if (tick >= drop && tick < drop + 64)
                    worst_rise =
                        fmaxf(worst_rise,
                              (float)fabs(dBodyGetLinearVel(r->rider_bodies[RIDER_FRAME])[1]));
            }
        }
        EXPECT_LT(worst_rise, 3.0f) << track << ": ft/s up or down as the bars fall";
        for (int g = 0; g < gates; g++) {
            const dReal *p =
                dBodyGetPosition(world_state.slot_riders[g]->rider_bodies[RIDER_FRAME]);
            EXPECT_GT(hypotf((float)p[0] - start[g][0], (float)p[2] - start[g][2]), 10)
                << track << ": rider " << g << " 2 s after the drop";
        }
    }
}
