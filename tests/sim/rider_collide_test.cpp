// Rider against rider: hit bits, contact timers and second contacts.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "sim/rider.h"
#include "sim/sim.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

namespace {

std::string shape_file(const char *text)
{
    std::string path = ts_temp_dir("collide") + "/part.shp";
    EXPECT_TRUE(ts_write_file(path, text));
    return path;
}

class RiderCollide : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        ASSERT_EQ(terrain_init_flat(current_terrain, 6, 4.0f, 0.0f), 1);
        std::string wheel = shape_file("1\n0 0 0 1.1 1 25000 2500\n");
        std::string frame = shape_file("1\n0 0 0 0.9 1 25000 2500\n");
        for (rider *&r : riders) {
            r = rider_create("crf450(2011)", 0, "1", nullptr, nullptr, nullptr, nullptr);
            shape_free(r->assets.front_wheel_shape);
            shape_free(r->assets.frame_shape);
            r->assets.front_wheel_shape = shape_instance(wheel.c_str());
            r->assets.frame_shape = shape_instance(frame.c_str());
        }
        // A's front wheel meets B's frame side-on: B stands across A's path.
        rider_translate(riders[0], 100, 0, 100);
        rider_rotate(riders[1], 0, 1, 0, 1.5707964f);
        rider_translate(riders[1], 100 - 3.6f, 0, 100 + 1.11f - 0.5f);
        sim_state.tick = 50;
    }
    void TearDown() override
    {
        dJointGroupEmpty(sim_state.contact_group);
        for (rider *r : riders)
            rider_free(r);
    }
    void speed(rider *r, float v)
    {
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetLinearVel(r->rider_bodies[i], 0, 0, -v);
    }
    rider *riders[2];
};

} // namespace

TEST_F(RiderCollide, FrontIntoFrameMarksBothRiders)
{
    struct {
        float speed_a, timer_a, timer_b, want_a, want_b;
    } cases[] = {
        {10, 0, -10, 256, -640},
        {10, 0, 0, 256, 0},
        {3, 0, -10, 0, -640},
        {10, 300, -700, 300, -700},
    };
    for (auto &c : cases) {
        rider *a = riders[0], *b = riders[1];
        speed(a, c.speed_a);
        a->rider_contact_timer = c.timer_a;
        b->rider_contact_timer = c.timer_b;
        a->followed_ids[2] = 7;
        a->last_rider_hit_tick = b->last_rider_hit_tick = -1;
        int hits = rider_collide_rider(a, b, 0);
        EXPECT_EQ(hits & 1, 1) << c.speed_a; // B's frame was touched
        EXPECT_FLOAT_EQ(a->rider_contact_timer, c.want_a);
        EXPECT_FLOAT_EQ(b->rider_contact_timer, c.want_b);
        EXPECT_EQ(a->last_rider_hit_tick, 50);
        EXPECT_EQ(b->last_rider_hit_tick, 50);
        EXPECT_EQ(a->followed_ids[2], 0);
        dJointGroupEmpty(sim_state.contact_group);
    }
}

TEST_F(RiderCollide, SecondContactInATickPushesDirectly)
{
    rider *a = riders[0], *b = riders[1];
    int before = sim_state.contact_joints;
    ASSERT_NE(rider_collide_rider(a, b, 0), 0);
    int first = sim_state.contact_joints - before;
    EXPECT_GT(first, 0);
    dBodySetForce(b->rider_bodies[RIDER_FRAME], 0, 0, 0);
    ASSERT_NE(rider_collide_rider(a, b, 0), 0); // same tick: direct forces
    EXPECT_EQ(sim_state.contact_joints - before, first);
    const dReal *f = dBodyGetForce(b->rider_bodies[RIDER_FRAME]);
    EXPECT_GT(f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 0);
    // Far apart riders never touch.
    rider_translate(b, 0, 0, 40);
    EXPECT_EQ(rider_collide_rider(a, b, 0), 0);
}

TEST_F(RiderCollide, NoContactWhileEitherRidersContactsAreOff)
{
    // Contacts off until tick 60 for A or for B: the two touch again from
    // that tick on.
    struct row {
        int off_a, off_b, tick, touches;
    } rows[] = {{60, 0, 50, 0}, {0, 60, 59, 0}, {60, 0, 60, 1}, {0, 0, 50, 1}};
    rider *a = riders[0], *b = riders[1];
    for (const row &w : rows) {
        a->contacts_off_until_tick = w.off_a;
        b->contacts_off_until_tick = w.off_b;
        a->last_rider_hit_tick = b->last_rider_hit_tick = -1;
        sim_state.tick = w.tick;
        int joints = sim_state.contact_joints;
        EXPECT_EQ(rider_collide_rider(a, b, 0) != 0, w.touches) << w.tick;
        EXPECT_EQ(a->last_rider_hit_tick == w.tick, w.touches) << w.tick;
        EXPECT_EQ(sim_state.contact_joints > joints, w.touches) << w.tick;
        dJointGroupEmpty(sim_state.contact_group);
    }
}

TEST_F(RiderCollide, EveryPairCollidesAlsoARobotStoppedAfterTheFinish)
{
    // B stands across A's path: a robot, finished or not, with or without
    // line left. Only finished riders reach a robot stopped past the finish
    // (everyone else finishes at the line before it), so it stays solid.
    struct {
        int personality, finished, line;
    } cases[] = {
        {2, 1, 0}, // stopped: ridden out its line after the finish
        {2, 1, 1}, // still slowing along its line
        {2, 0, 0}, // racing, between lines
        {0, 1, 0}, // a finished player
    };
    rider *a = riders[0], *b = riders[1];
    float sample[5] = {0, 0, 0, 10, 0}; // one line sample: x, y, z, speed, roll
    for (auto &c : cases) {
        b->personality_index = c.personality;
        b->finished = c.finished;
        b->followed_recording.count = 0;
        if (c.line)
            util_array_append(&b->followed_recording, sample);
        a->last_rider_hit_tick = b->last_rider_hit_tick = -1;
        EXPECT_NE(rider_collide_rider(a, b, 0), 0) << c.personality << c.finished << c.line;
        EXPECT_NE(rider_collide_rider(b, a, 0), 0) << c.personality << c.finished << c.line;
        dJointGroupEmpty(sim_state.contact_group);
    }
}

namespace {

// Final frame and torso positions of two riders meeting head on at speed.
void meeting_run(double out[6])
{
    sim_open();
    terrain_init_flat(current_terrain, 6, 4.0f, 0.0f);
    sim_state.tick = 0;
    std::string wheel = shape_file("1\n0 0 0 1.1 1 25000 2500\n");
    rider *r[2];
    for (int i = 0; i < 2; i++) {
        r[i] = rider_create("kx125", i, "1", nullptr, nullptr, nullptr, nullptr);
        shape_free(r[i]->assets.front_wheel_shape);
        r[i]->assets.front_wheel_shape = shape_instance(wheel.c_str());
    }
    rider_rotate(r[1], 0, 1, 0, 3.1415927f);
    rider_translate(r[0], 60, 0, 80);
    rider_translate(r[1], 60.5f, 0, 60);
    for (int i = 0; i < 2; i++) {
        float v = i ? 15.0f : -15.0f;
        for (int k = 0; k < RIDER_BODY_COUNT; k++)
            dBodySetLinearVel(r[i]->rider_bodies[k], 0, 0, v);
    }
    for (int t = 0; t < 256; t++)
        sim_tick_riders(r, 2, current_terrain);
    for (int i = 0; i < 2; i++) {
        const dReal *f = dBodyGetPosition(r[i]->rider_bodies[RIDER_FRAME]);
        const dReal *t = dBodyGetPosition(r[i]->rider_bodies[RIDER_TORSO]);
        out[3 * i] = f[0] + f[1] + f[2];
        out[3 * i + 1] = t[0] + t[1] + t[2];
        out[3 * i + 2] = r[i]->rider_contact_timer;
        rider_free(r[i]);
    }
    sim_close();
}

} // namespace

TEST(RiderMeeting, RepeatsExactly)
{
    double a[6], b[6];
    meeting_run(a);
    meeting_run(b);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(a[i], b[i]) << i;
    EXPECT_NE(a[2] + a[5], 0); // they did meet
}
