// Rider record and whole-bike operations: bike fallback, masses, joints,
// pose reset, moves, dead reckoning and the non-finite guard.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include "base/tex.h"
#include "base/util_console.h"
#include "sim/rider.h"
#include "sim/rider_private.h"
#include "sim/sim.h"

namespace {

// A failed ASSERT in SetUp keeps the test body from running, so no test creates a rider without a
// world and ground. The tests free their own riders.
class RiderRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        ASSERT_EQ(terrain_init_flat(current_terrain, 6, 4.0f, 0.0f), 1);
    }
};

float body_mass(dBodyID b)
{
    dMass m;
    dBodyGetMass(b, &m);
    return (float)m.mass;
}

} // namespace

// Names match exactly, case included, so CRF450(2011) is unknown. An unknown name with 125 in it
// gets the cr125; the others, the empty name too, get the kx250f(2009).
TEST_F(RiderRecord, BikeNamesFallBackByClass)
{
    struct {
        const char *asked, *ridden;
    } cases[] = {
        {"crf450(2011)", "crf450(2011)"}, {"rs50yz", "rs50yz"},
        {"CRF450(2011)", "kx250f(2009)"}, {"my125special", "cr125"},
        {"anything", "kx250f(2009)"},     {"", "kx250f(2009)"},
    };
    for (auto &c : cases) {
        EXPECT_STREQ(rider_choose_bike(c.asked)->name, c.ridden) << c.asked;
        rider *r = rider_create(c.asked, 3, "12", nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(r->bike.name, c.ridden);
        EXPECT_EQ(r->slot_index, 3);
        rider_free(r);
    }
    util_console_clear();
    rider_free(rider_create("nosuchbike", 0, "", nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(util_console.lines[0],
                 "bike info for 'nosuchbike' not found using 'kx250f(2009)' instead");
}

// The variant takes the skin's file name up to its second hyphen, without the folder, and adds the
// extension passed in: skins/crf450-red-1.png with .foo gives @crf450-red.foo. With fewer than two
// hyphens in the file name, or no extension on the model name, there is no variant.
TEST_F(RiderRecord, SkinVariantsNameTheirOwnModels)
{
    struct {
        const char *name, *skin, *ext, *want;
    } cases[] = {
        {"@rider_body.rk", "rider_body-aaa-bbb.png", ".rk", "@rider_body-aaa.rk"},
        {"@crf450.png", "skins/crf450-red-1.png", ".foo", "@crf450-red.foo"},
        {"@rider_body.rk", "rider_body-aaa.png", ".rk", nullptr}, // one hyphen
        {"@rider_body.rk", "my-skins/plain.png", ".rk", nullptr}, // hyphens in the folder only
        {"@models/noext", "a-b-c.png", ".rk", nullptr},           // no extension
    };
    for (auto &c : cases) {
        char *v = rider_model_variant_name(c.name, c.skin, c.ext);
        if (c.want)
            EXPECT_STREQ(v, c.want) << c.skin;
        else
            EXPECT_EQ(v, nullptr) << c.skin;
        // The caller owns the returned string. free accepts null, so the cases without a variant
        // need no branch.
        free(v);
    }
    // A variant whose models are missing leaves the part empty with a
    // warning naming both places tried, and does not fall back to the plain
    // model.
    util_console_clear();
    EXPECT_EQ(rider_load_part_model("@rider_body.rk", "skins/rider_body-aaa-bbb.png", 1), nullptr);
    EXPECT_STREQ(util_console.lines[0],
                 "Warning: Can't load @rider_body-aaa.rk or skins/rider_body-aaa.rk");
    EXPECT_EQ(rider_load_part_model("@rider_body.rk", "rider_body-aaa-bbb.png", 1), nullptr);
    EXPECT_STREQ(util_console.lines[1], "Warning: Can't load @rider_body-aaa.rk");
    EXPECT_EQ(rider_load_part_model("@rider_plate.rk", nullptr, 0), nullptr);
    EXPECT_STREQ(util_console.lines[2], "");
}

TEST_F(RiderRecord, MassesAndDefaults)
{
    // The table ends with a null entry, so a bike added to it is checked here too.
    for (int i = 0; bike_info_table[i]; i++) {
        rider *r = rider_create(bike_info_table[i]->name, 0, "123456789", nullptr, nullptr, nullptr,
                                nullptr);
        const bike_info *b = &r->bike;
        float sum = 0;
        for (int k = 0; k < RIDER_BODY_COUNT; k++)
            sum += body_mass(r->rider_bodies[k]);
        EXPECT_FLOAT_EQ(r->total_mass, sum);
        EXPECT_FLOAT_EQ(body_mass(r->rider_bodies[RIDER_STEERING]),
                        body_mass(r->rider_bodies[RIDER_FORK_LOWER]));
        EXPECT_NEAR(body_mass(r->rider_bodies[RIDER_FRONT_WHEEL]),
                    b->front_wheel.hub_mass + b->front_wheel.rim_mass, 1e-5);
        EXPECT_NEAR(body_mass(r->rider_bodies[RIDER_FRAME]), b->frame_mass + b->rider_mass * 2 / 3,
                    1e-5);
        // A ring of rim spheres: the wheel spins most easily about no axis
        // but its axle's perpendiculars carry half the ring inertia.
        dMass m;
        // ODE keeps the inertia as rows of four, so I[0], I[5] and I[10] are the diagonal for x, y
        // and z. The axle lies along x.
        dBodyGetMass(r->rider_bodies[RIDER_REAR_WHEEL], &m);
        EXPECT_GT(m.I[0], m.I[5]);
        EXPECT_NEAR(m.I[5], m.I[10], 1e-6);
        // The nine digits asked for are cut to seven.
        EXPECT_STREQ(r->assets.number_text, "1234567");
        EXPECT_FLOAT_EQ(r->final_drive, b->rear_sprocket / b->front_sprocket);
        EXPECT_EQ(r->rider_options,
                  RIDER_OPT_KEEP_STEERING | RIDER_OPT_STOPPIE_CUT | RIDER_OPT_FRONT_ANTILOCK);
        EXPECT_FLOAT_EQ(r->setup.max_dab_speed, 30);
        EXPECT_FLOAT_EQ(r->suspension.fork_oil_level, b->fork_oil_min);
        EXPECT_EQ(r->pilot_tick_stamp, -999999);
        rider_free(r);
    }
}

// The number plate is the rider's own texture: freeing the rider gives its
// bytes back, so a season of races does not grow the texture memory.
TEST_F(RiderRecord, NumberPlateGoesWithTheRider)
{
    // The total covers textures made elsewhere as well, so only its change from here can be
    // checked.
    long before = tex_memory_total();
    rider *r = rider_create("crf450(2011)", 0, "123456789", nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(r->assets.number_plate_texture, 0u);
    // 65536 bytes for the full size plus 16384, 4096, 1024, 256, 64, 16 and 4 for the smaller
    // levels make 87380.
    EXPECT_EQ(tex_memory_total() - before, 87380); // 128 x 128 RGBA with all its levels
    rider_free(r);
    EXPECT_EQ(tex_memory_total(), before);
}

TEST_F(RiderRecord, ResetAfterACrashRidesAgain)
{
    rider *r = rider_create("kx125", 0, "5", nullptr, nullptr, nullptr, nullptr);
    rider_crash_start(r);
    EXPECT_EQ(r->crash_timer, RIDER_CRASH_TICKS);
    // The crash lets go of the mount joint; the reset has to attach it again with the torso as
    // first body and the frame as second.
    EXPECT_EQ(dJointGetBody(r->rider_joints[RIDER_MOUNT], 0), nullptr);
    // These values differ from those the reset must leave, so the zeros below can only come from
    // the reset.
    r->controls.throttle = 1;
    r->controls.gear = 3;
    r->engine_speed = 900;
    rider_reset_pose(r);
    EXPECT_EQ(r->crash_timer, 0);
    EXPECT_EQ(dJointGetBody(r->rider_joints[RIDER_MOUNT], 0), r->rider_bodies[RIDER_TORSO]);
    EXPECT_EQ(dJointGetBody(r->rider_joints[RIDER_MOUNT], 1), r->rider_bodies[RIDER_FRAME]);
    EXPECT_EQ(r->controls.gear, 0);
    EXPECT_EQ(r->controls.throttle, 0);
    EXPECT_EQ(r->engine_speed, 0);
    // Ticks count up from 0, so -1 matches no tick and means no hit so far.
    EXPECT_EQ(r->last_rider_hit_tick, -1);
    EXPECT_FLOAT_EQ(r->land_damping, 1);
    const dReal *t = dBodyGetPosition(r->rider_bodies[RIDER_TORSO]);
    EXPECT_FLOAT_EQ((float)t[1], r->bike.torso_rest[1]);
    rider_free(r);
}

TEST_F(RiderRecord, TurnMoveAndDeadReckoning)
{
    rider *r = rider_create("crf450(2011)", 0, "5", nullptr, nullptr, nullptr, nullptr);
    // The turn is made while the bike still stands at the origin. Moving it afterwards adds (100,
    // 0, 50) to the turned rest position, which puts the frame at (103.6, 1.98, 50).
    rider_rotate(r, 0, 1, 0, (float)M_PI / 2);
    rider_translate(r, 100, 0, 50);
    float f[3];
    body_pos(r->rider_bodies[RIDER_FRAME], f);
    // A quarter turn about y takes the frame's rest (0, 1.98, 3.6) to (3.6, 1.98, 0).
    EXPECT_NEAR(f[0], 103.6f, 1e-4);
    EXPECT_NEAR(f[1], 1.98f, 1e-4);
    EXPECT_NEAR(f[2], 50, 1e-4);
    float fwd[3];
    // Forward is -z in the body's own axes, and the quarter turn points it along -x.
    body_to_world(r->rider_bodies[RIDER_TORSO], 0, 0, -1, fwd);
    EXPECT_NEAR(fwd[0], -1, 1e-5);

    rider_reset_pose(r);
    rider_translate(r, 20, 0, 20);
    // rider_extrapolate works from these stored positions, not from where the bodies are now. That
    // is why the cases don't add up: 64 ticks after the 2-tick case still give -32, not -33.
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        body_pos(r->rider_bodies[i], r->placed_positions[i]);
    // At 128 ticks to the second, 64 ft/s covers half a foot a tick: 2 ticks give -1 and 64 give
    // -32. Only the frame's velocity is set, yet all the bodies must move by it.
    dBodySetLinearVel(r->rider_bodies[RIDER_FRAME], 0, -128, -64);
    struct {
        int n;
        float dz;
    } cases[] = {{0, 0}, {2, -1}, {64, -32}};
    for (auto &c : cases) {
        rider_extrapolate(r, c.n);
        float rear[3], dy = 0;
        body_pos(r->rider_bodies[RIDER_REAR_WHEEL], rear);
        // The rear wheel's change in height is expected of the other bodies too, so holding the
        // fall at the ground must not bend the bike.
        dy = rear[1] - r->placed_positions[RIDER_REAR_WHEEL][1];
        // The fall is held where the rear ring meets the ground.
        EXPECT_NEAR(rear[1], c.n ? r->bike.rear_wheel.ring_radius : 1.04f, 1e-4) << c.n;
        for (int i = 0; i < RIDER_BODY_COUNT; i++) {
            float p[3];
            body_pos(r->rider_bodies[i], p);
            EXPECT_NEAR(p[2], r->placed_positions[i][2] + c.dz, 1e-4) << c.n;
            EXPECT_NEAR(p[1], r->placed_positions[i][1] + dy, 1e-4) << c.n;
        }
    }
    rider_free(r);
}

// One linear and one angular velocity on different bodies are saved, overwritten with zeros and
// restored, so the values read back can only be the saved ones.
TEST_F(RiderRecord, SavedVelocitiesComeBack)
{
    rider *r = rider_create("rm125", 0, "5", nullptr, nullptr, nullptr, nullptr);
    dBodySetLinearVel(r->rider_bodies[RIDER_SWINGARM], 1, 2, 3);
    dBodySetAngularVel(r->rider_bodies[RIDER_REAR_WHEEL], 4, 5, 6);
    rider_save_velocities(r);
    dBodySetLinearVel(r->rider_bodies[RIDER_SWINGARM], 0, 0, 0);
    dBodySetAngularVel(r->rider_bodies[RIDER_REAR_WHEEL], 0, 0, 0);
    rider_restore_velocities(r);
    EXPECT_EQ(dBodyGetLinearVel(r->rider_bodies[RIDER_SWINGARM])[2], 3);
    EXPECT_EQ(dBodyGetAngularVel(r->rider_bodies[RIDER_REAR_WHEEL])[0], 4);
    // ODE leaves disabled bodies out of its steps until they are enabled again.
    rider_disable_bodies(r);
    EXPECT_FALSE(dBodyIsEnabled(r->rider_bodies[RIDER_TORSO]));
    rider_enable_bodies(r);
    EXPECT_TRUE(dBodyIsEnabled(r->rider_bodies[RIDER_TORSO]));
    rider_free(r);
}

TEST_F(RiderRecord, NonFiniteStateIsResetNotStepped)
{
    rider *r = rider_create("crf450(2011)", 0, "5", nullptr, nullptr, nullptr, nullptr);
    rider_translate(r, 60, 0, 60);
    rider *list[1] = {r};
    for (int i = 0; i < 8; i++)
        sim_tick_riders(list, 1, current_terrain);
    // One bad component is enough to fail the check. Stepped by ODE, it would spread through the
    // joints to the rest of the bike.
    dBodySetLinearVel(r->rider_bodies[RIDER_SWINGARM], NAN, 0, 0);
    EXPECT_EQ(rider_state_finite(r), 0);
    // The rider's own step must repair the state. The frame has to stay within half a foot of x 60
    // and z 63.6 (60 plus its rest offset of 3.6), so the bike is reset where it stood and not at
    // the origin.
    rider_step(r, 1);
    EXPECT_EQ(rider_state_finite(r), 1);
    float f[3];
    body_pos(r->rider_bodies[RIDER_FRAME], f);
    EXPECT_NEAR(f[0], 60, 0.5f);
    EXPECT_NEAR(f[2], 63.6f, 0.5f);
    // Non-finite forces and controls never reach the world.
    int dropped = sim_dropped_values;
    // Written straight into the fields, because rider_set_throttle and rider_set_steer would turn
    // NAN into the top of their range and the step would never see it.
    r->controls.throttle = NAN;
    r->controls.steer = NAN;
    for (int i = 0; i < 8; i++)
        sim_tick_riders(list, 1, current_terrain);
    EXPECT_EQ(rider_state_finite(r), 1);
    // The count has to grow: this shows that bad values did arise and were dropped on their way to
    // the world.
    EXPECT_GT(sim_dropped_values, dropped);
    EXPECT_TRUE(isfinite(r->engine_speed));
    rider_free(r);
}

TEST_F(RiderRecord, RollOfAVerticalBikeIsZero)
{
    // bike_roll_angle takes a single body, so a bare one will do in place of a whole rider.
    dBodyID b = dBodyCreate(sim_state.world);
    struct {
        float ax, ay, az, angle, roll;
    } cases[] = {
        {0, 0, 1, 0, 0},
        {0, 0, 1, 0.3f, 0.3f}, // up axis toward -x: positive
        {0, 0, 1, -0.3f, -0.3f},
        {1, 0, 0, (float)M_PI / 2, 0}, // nose straight up: no forward heading
        {0, 1, 0, 1.0f, 0},            // yaw alone never rolls
    };
    for (auto &c : cases) {
        dMatrix3 R;
        dRFromAxisAndAngle(R, c.ax, c.ay, c.az, c.angle);
        // Each case replaces the whole rotation, so the angles do not add up from one case to the
        // next.
        dBodySetRotation(b, R);
        float roll = bike_roll_angle(b);
        // With the nose straight up the heading has no horizontal length, and dividing by that
        // length would give a value that is not finite.
        EXPECT_TRUE(isfinite(roll));
        EXPECT_NEAR(roll, c.roll, 1e-5) << c.angle;
    }
    dBodyDestroy(b);
}
