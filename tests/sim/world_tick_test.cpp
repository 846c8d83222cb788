// The world tick: crashes and recovery, statues, rider pairs, the order of
// contacts, the false start, the starting-gate bars and repeatability.
#include <math.h>

#include <vector>

#include "base/util_sort.h"
#include "sim/bikestate.h"
#include "sim/rider_controls.h"
#include "tests/sim/rider_islands.h"
#include "world_tick_fixture.h"

TEST_F(World, UpsideDownDropCrashesAndRecovers)
{
    rider *r = add(0, WORLD_KIND_LOCAL, 500, 500);
    // Turned over about the bike's long axis and lifted so the torso lands first.
    rider_reset_pose(r);
    rider_rotate(r, 0, 0, 1, (float)M_PI);
    rider_translate(r, 500, 8, 500);
    int crashed_at = -1;
    for (int i = 0; i < 3 * 128 && crashed_at < 0; i++) {
        world_tick();
        if (r->crash_timer > 0)
            crashed_at = i;
    }
    ASSERT_GE(crashed_at, 0) << "no crash";
    EXPECT_FALSE(mounted(r));
    float torso[3];
    body_pos(r->rider_bodies[RIDER_TORSO], torso);
    for (const rider_free_foot &f : r->free_feet) {
        float d[3];
        v3_sub(d, f.pos, torso);
        EXPECT_LT(v3_len(d), 10.0f) << "feet start at the fallen rider";
    }
    // Throttle is refused while down; recovery seats him again.
    rider_set_throttle(r, 1);
    EXPECT_EQ(r->controls.throttle, 0);
    int recovered = 0, down = 0;
    for (; down < 30 * 128 && !recovered; down++) {
        world_tick();
        recovered = r->crash_timer == 0;
    }
    ASSERT_TRUE(recovered);
    EXPECT_GE(down, RIDER_CRASH_TICKS - 1) << "a crash lasts its full timer";
    EXPECT_TRUE(mounted(r));
}

// A rider driven into a statue: whether the hit crashes him.
struct statue_ride {
    const char *name;
    float speed;
    int crashes;
};

class WorldStatue : public World, public ::testing::WithParamInterface<statue_ride> {};

TEST_P(WorldStatue, CrashesFastRidersOnly)
{
    const statue_ride &c = GetParam();
    rider *r = add(0, WORLD_KIND_ROBOT, 500, 500);
    float t[3];
    body_pos(r->rider_bodies[RIDER_TORSO], t);
    int s = add_statue(t[0], t[1], t[2] - 3, 1.5f);
    set_velocity(r, 0, 0, -c.speed);
    int hit = 0, crash = 0;
    for (int i = 0; i < 128; i++) {
        world_tick();
        hit |= ((statue *)util_array_at(&current_track.statues, s))->contact_tick >= 0;
        crash |= r->crash_timer > 0;
    }
    EXPECT_TRUE(hit);
    EXPECT_EQ(crash, c.crashes);
}

INSTANTIATE_TEST_SUITE_P(Speeds, WorldStatue,
                         ::testing::Values(statue_ride{"Fast", 40, 1}, statue_ride{"Slow", 3, 0}),
                         [](const ::testing::TestParamInfo<statue_ride> &p) {
                             return p.param.name;
                         });

TEST_F(World, ReplayedRidersGetNoContacts)
{
    rider *a = add(0, WORLD_KIND_REPLAY, 500, 500);
    rider *b = add(1, WORLD_KIND_REPLAY, 500, 500);
    ticks(2);
    EXPECT_EQ(sim_state.step_contacts, 0);
    EXPECT_EQ(a->last_rider_hit_tick, b->last_rider_hit_tick);
    EXPECT_LE(a->front_contact.depth, 0);
}

TEST_F(World, ThreeRidersInContactNeverShareAnIsland)
{
    rider *r[3] = {add(0, WORLD_KIND_ROBOT, 500, 500), add(1, WORLD_KIND_ROBOT, 501.2f, 500),
                   add(2, WORLD_KIND_ROBOT, 502.4f, 500)};
    for (int i = 0; i < 3; i++) {
        r[i]->last_rider_hit_tick = -1;
        set_velocity(r[i], 0, 0, -(float)(i + 1));
    }
    // The contact phase of one tick, as the world tick runs it.
    rider *list[3] = {r[0], r[1], r[2]};
    util_heap_sort(list, 3, sizeof(rider *), world_cmp_rider_speed);
    EXPECT_EQ(list[0], r[2]) << "fastest first";
    EXPECT_EQ(list[2], r[0]);
    int touched = 0;
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 3; j++)
            touched += rider_collide_rider(list[i], list[j], 0) != 0;
    EXPECT_GE(touched, 2);
    EXPECT_LE(largest_rider_island(r, 3), 2);
    for (rider *x : r)
        EXPECT_EQ(x->last_rider_hit_tick, sim_state.tick);
    dJointGroupEmpty(sim_state.contact_group);
}

// Repeatability compares two runs of one script, each in a world set up
// afresh.
class WorldScript : public World {
protected:
    // A local rider and a robot under scripted controls with roost on: both
    // riders' packed states after every tick.
    std::vector<uint8_t> run_script()
    {
        std::vector<uint8_t> run;
        roost_config.percentage = 1000;
        rider *a = add(0, WORLD_KIND_LOCAL, 500, 500);
        rider *b = add(2, WORLD_KIND_ROBOT, 502, 520);
        for (int i = 0; i < 384; i++) {
            rider_set_throttle(a, i > 64 ? 1.0f : 0.0f);
            rider_set_steer(a, sinf(i * 0.02f));
            rider_shift(a, (i / 96) % 2);
            rider_set_throttle(b, 0.6f);
            world_tick();
            uint8_t s[BIKESTATE_SIZE];
            for (rider *r : {a, b}) {
                bikestate_pack(r, s);
                run.insert(run.end(), s, s + BIKESTATE_SIZE);
            }
        }
        return run;
    }
};

TEST_F(WorldScript, SameScriptTwiceGivesTheSamePackedStates)
{
    std::vector<uint8_t> first = run_script();
    TearDown();
    SetUp();
    std::vector<uint8_t> second = run_script();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
}
