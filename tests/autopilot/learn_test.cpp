// Gate passing and learning on gates laid out in memory: the riders are
// moved by hand, so only the timing and learning rules are at work.
#include "game/rules/race.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "tests/autopilot/ap_fixture.h"
#include "tests/support/ts_wiring.h"

namespace {

struct Learn : ::testing::Test {
    rider *r = nullptr;
    int race_final_lap = race.final_lap; // put back at the end
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        ASSERT_EQ(terrain_init_flat(current_terrain, 6, 4.0f, 0.0f), 1);
        ap_gates(2, 3);
        ASSERT_EQ(line_library_alloc(5), 1);
        r = rider_create("kx125", 0, "1", nullptr, nullptr, nullptr, nullptr);
        world_state.slot_riders[0] = r;
        ts_wire({{"autopilot.update_standings",
                  "the riders are moved by hand: the standings are the test's, and a finish "
                  "makes no race results",
                  [](ts_wiring *w) { w->autopilot.update_standings = nullptr; }}});
        race.final_lap = 2; // a two-lap race
        race_standings_count = 0;
        sim_state.tick = 0;
    }
    void TearDown() override
    {
        world_state.slot_riders[0] = nullptr;
        rider_free(r);
        race.final_lap = race_final_lap;
        race_standings_count = 0;
        ap_no_gates();
        sim_close();
    }
    // Puts the front wheel at (x, z) and runs the learning at tick t.
    void at(float x, float z, int t)
    {
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRONT_WHEEL]);
        rider_translate(r, x - (float)p[0], 0, z - (float)p[2]);
        sim_state.tick = t;
        autopilot_learn(r);
    }
    // Rides straight from z0 to z1 at one foot per tick starting at tick t.
    int ride(float z0, float z1, int t, float x = 0)
    {
        for (float z = z0; z >= z1; z -= 1)
            at(x, z, t++);
        return t;
    }
    int tick_of(int g) { return g < r->gate_ticks.count ? ((int *)r->gate_ticks.items)[g] : -1; }
    int used(int m)
    {
        int n = 0;
        for (int j = 0; j < LINE_SLOTS; j++)
            n += line_segment_slots(m)[j].count > 0;
        return n;
    }
};

} // namespace

TEST_F(Learn, PassingGatesInOrderRecordsTicksAndLearnsSegments)
{
    ride(0, -310, 1);
    EXPECT_EQ(r->gates_passed, 3);
    EXPECT_EQ(tick_of(0), 101);
    EXPECT_EQ(tick_of(1), 201);
    EXPECT_EQ(tick_of(2), 301);
    // Each segment is judged two counted gates on, with both gate times.
    ASSERT_EQ(used(0), 1);
    ASSERT_EQ(used(1), 1);
    EXPECT_EQ(used(2), 0);
    const line_slot *s0 = &line_segment_slots(0)[0], *s1 = &line_segment_slots(1)[0];
    EXPECT_EQ(s0->ticks_next, 101);
    EXPECT_EQ(s0->ticks_after, 201);
    EXPECT_EQ(s0->count, 3); // ticks 32, 64 and 96
    EXPECT_EQ(s1->ticks_next, 100);
    EXPECT_EQ(s1->ticks_after, 200);
    EXPECT_EQ(s1->tests, 0);
    EXPECT_EQ(s1->best_next, LINE_NO_TIME);
}

TEST_F(Learn, DuplicatesAndSlowerRecordingsAreRejected)
{
    ride(0, -210, 1);
    ASSERT_EQ(used(0), 1);
    // The same ride again is a duplicate.
    rider_reset_pose(r);
    ride(0, -210, 1);
    EXPECT_EQ(used(0), 1);
    // A full segment of untested recordings of 201 ticks (x 5/4 = 251):
    // a ride 2 ft aside at the same pace replaces one, a slower one does not.
    for (int j = 1; j < LINE_SLOTS; j++)
        ap_put(0, j, ap_line(3, 0, -10.0f - j, 0, -32, 0), 101, 201);
    struct row {
        int step; // ticks per foot
        int replaced;
    } rows[] = {{1, 1}, {2, 0}};
    for (const row &w : rows) {
        int before = line_library.next_id;
        rider_reset_pose(r);
        sim_state.tick = 0;
        for (float z = 0; z >= -210; z -= 1)
            for (int k = 0; k < w.step; k++)
                at(2, z, ++sim_state.tick);
        EXPECT_EQ(line_library.next_id > before, w.replaced) << w.step;
        EXPECT_EQ(used(0), LINE_SLOTS);
    }
}

TEST_F(Learn, SkippedGateGetsNoTickAndNothingIsLearned)
{
    int t = ride(0, -90, 1);
    t = ride(-90, -190, t, 30); // round gate 0
    ride(-190, -210, t);
    EXPECT_EQ(r->gates_passed, 2);
    EXPECT_EQ(tick_of(0), -1);
    EXPECT_GT(tick_of(1), 0);
    EXPECT_EQ(r->sample_buffers[0].count + r->sample_buffers[1].count, 0);
    EXPECT_EQ(used(0), 0);
}

TEST_F(Learn, TheLapLineCannotBeSkippedAndBackwardsOnlyRepairs)
{
    // Gate 1 ends the first lap: jumping from gate 0 to gate 2 counts nothing.
    ride(0, -110, 1);
    at(0, -300, 200);
    EXPECT_EQ(r->gates_passed, 1);
    // Riding back through a gate two behind (all ticked) is ignored.
    ride(-190, -410, 300);
    ASSERT_EQ(r->gates_passed, 4);
    at(0, -200, 700);
    EXPECT_EQ(r->gates_passed, 4);
    // With a gate in the window lacking its tick, the pass repairs it.
    ((int *)r->gate_ticks.items)[1] = -1;
    at(0, -200, 710);
    EXPECT_EQ(r->gates_passed, 2);
    EXPECT_EQ(tick_of(1), 710);
}

TEST_F(Learn, RobotsCreditTheFollowedRecordingOrChargeIt)
{
    line_slot *s = ap_put(0, 0, ap_line(30, 0, 5, 0, -8, 0));
    struct row {
        float x;
        int tests, crashes;
    } rows[] = {{0, 1, 0}, {10, 0, 1}};
    for (const row &w : rows) {
        rider_reset_pose(r);
        r->personality_index = 1;
        s->tests = s->crashes = 0;
        r->followed_recording.count = 0;
        for (int k = 0; k < s->count; k++)
            util_array_append(&r->followed_recording, &s->samples[k]);
        r->horizon_index = 20;
        r->followed_ids[0] = s->id;
        line_slot *n = ap_put(1, 0, ap_line(30, 0, -100, 0, -8, 0));
        r->followed_ids[1] = n->id;
        ride(0, -210, 1, w.x);
        EXPECT_EQ(s->tests, w.tests) << w.x;
        EXPECT_EQ(n->crashes, w.crashes) << w.x;
        if (w.tests) {
            EXPECT_EQ(s->sum_next, 101);
        }
        EXPECT_EQ(r->followed_ids[1] == 0, w.crashes == 1) << w.x;
    }
}

TEST_F(Learn, AFinishedRobotPullsOffTheLineBesideTheLapLineGate)
{
    // A robot's line runs straight down the gates x0 ft beside their centres
    // (radius 20). Past the lap line that finishes it (gate 4, z = -500) the
    // line ends four seconds on, bending out to the gate's edge over the
    // first three and easing off; what is behind it stays. It pulls off to
    // the side it crossed on, or, when the course turns after the lap line
    // (the gate after next moved 15 ft to +x, a turn to the left of travel
    // along -z), to the outside of that turn (+x).
    struct row {
        float x0, gate_x;
        float x_end;
    } rows[] = {{0, 0, 20}, {5, 0, 20}, {-5, 0, -20}, {-19, 0, -20}, {-5, 15, 20}, {5, -15, -20}};
    for (const row &w : rows) {
        current_track.checkpoints[3].post_a[0] = w.gate_x;
        rider_reset_pose(r);
        r->gates_passed = 0;
        r->finished = 0;
        r->gate_ticks.count = 0;
        r->personality_index = 1;
        r->followed_recording.count = 0;
        for (const line_sample &s : ap_line(71, w.x0, 0, 0, -10, 40))
            util_array_append(&r->followed_recording, &s);
        r->horizon_index = 71;
        ride(0, -510, 1, w.x0);
        ASSERT_EQ(r->finished, 1) << w.x0;
        const line_sample *f = (const line_sample *)r->followed_recording.items;
        for (int j = 0; j <= 50; j++)
            EXPECT_FLOAT_EQ(f[j].x, w.x0) << w.x0 << " " << j;
        EXPECT_FLOAT_EQ(f[48].speed, 40) << w.x0;
        // The line ends a few seconds on.
        int count = r->followed_recording.count;
        EXPECT_GE(count, 64) << w.x0;
        EXPECT_LE(count, 68) << w.x0;
        for (int j = 51; j < count; j++) {
            EXPECT_LE(fabsf(f[j].x - w.x0), fabsf(w.x_end - w.x0) + 1e-3f) << w.x0 << " " << j;
            EXPECT_GE(fabsf(f[j].x - w.x0), fabsf(f[j - 1].x - w.x0)) << w.x0 << " " << j;
            EXPECT_LT(f[j].speed, 40) << w.x0 << " " << j;
        }
        for (int j = 64; j < count; j++)
            EXPECT_NEAR(f[j].x, w.x_end, 1e-3) << w.x0 << " " << j;
    }
    current_track.checkpoints[3].post_a[0] = 0;
}

TEST_F(Learn, FinishingAtTheLapLine)
{
    // Two laps to run: the second lap line (gate 4) finishes the rider.
    ride(0, -510, 1);
    EXPECT_EQ(r->gates_passed, 5);
    EXPECT_EQ(r->finished, 1);
    // When the leader has passed the final gate, the next lap line finishes.
    rider *other = rider_create("kx125", 1, "2", nullptr, nullptr, nullptr, nullptr);
    world_state.slot_riders[1] = other;
    other->gates_passed = 5;
    race_standings[0] = standings_entry{other->slot_index, other->gates_passed, 0};
    race_standings_count = 1;
    rider_reset_pose(r);
    ride(0, -210, 1);
    EXPECT_EQ(r->finished, 1);
    world_state.slot_riders[1] = nullptr;
    rider_free(other);
}
