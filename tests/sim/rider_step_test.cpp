// The rider step's pieces on a bike at rest: engine torque lookup, clutch
// engagement, brakes with antilock and stop-wheelies, the steering command,
// the velocity pull, the fork ramp, replayed riders and the stall rule.
#include <gtest/gtest.h>
#include <math.h>

#include "sim/rider.h"
#include "sim/sim.h"

namespace {

// World stepping is left out on purpose: each test calls one piece of the rider step directly and
// reads back the force, torque or joint limit it left. The bodies therefore keep the poses and
// velocities the test gives them.
class RiderStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        // With the ground 100 ft down no wheel touches anything, so the contact depths a test
        // writes by hand are the only contacts the code sees.
        ASSERT_EQ(terrain_init_flat(current_terrain, 6, 4.0f, -100.0f), 1); // far below
        sim_state.tick = 1;
        sim_state.gate_drop_tick = 0;
        r = rider_create("crf450(2011)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The step's one-tick joints live in this shared group and attach to the rider's bodies,
        // so they go before the bodies do.
        dJointGroupEmpty(sim_state.contact_group);
        rider_free(r);
    }
    // engine_speed is in rad/s; 9.549296 is 60 / (2 pi).
    void set_rpm(float rpm) { r->engine_speed = rpm / 9.549296f; }
    float rear_torque_x() { return (float)dBodyGetTorque(r->rider_bodies[RIDER_REAR_WHEEL])[0]; }
    rider *r;
};

} // namespace

TEST_F(RiderStep, EngineTorqueFollowsTheCurves)
{
    const bike_info *b = &r->bike;
    // Curve entries lie 500 rpm apart: 1250 rpm is index 2.5, the mean of entries 2 and 3. 30000
    // and 90000 rpm would be indices 60 and 180 and hold at the last entry, 49; negative rpm holds
    // at entry 0. Half throttle lies midway between the closed and open curves.
    struct {
        float rpm, throttle, want;
    } cases[] = {
        {0, 0.5f, b->torque_closed[0] + (b->torque_open[0] - b->torque_closed[0]) * 0.5f},
        {1250, 1, (b->torque_open[2] + b->torque_open[3]) / 2},
        {30000, 1, b->torque_open[49]},
        {90000, 0, b->torque_closed[49]},
        {-500, 1, b->torque_open[0]},
    };
    for (auto &c : cases) {
        set_rpm(c.rpm);
        r->controls.throttle = c.throttle;
        EXPECT_NEAR(bike_engine_torque(r), c.want, 1e-4) << c.rpm;
    }
}

TEST_F(RiderStep, WheelieCutDependsOnTheStopWheeliesMode)
{
    r->controls.throttle = 1;
    set_rpm(6000);
    // Front wheel up and rear wheel down is what counts as a wheelie.
    r->front_contact.depth = 0;
    r->rear_contact.depth = 0.1f;
    struct {
        int mode_bits;
        int cut;
    } cases[] = {
        {RIDER_OPT_WHEELIE_CUT | RIDER_OPT_STOPPIE_CUT, 1}, {RIDER_OPT_STOPPIE_CUT, 0}, {0, 0}};
    for (auto &c : cases) {
        r->rider_options = (uint8_t)c.mode_bits;
        float t = bike_engine_torque(r);
        if (c.cut)
            EXPECT_EQ(t, 0) << c.mode_bits;
        else
            EXPECT_GT(t, 20) << c.mode_bits;
    }
}

TEST_F(RiderStep, ClutchEngagementAndCoupling)
{
    // At rest: the wind-up is 0 and the slip is the engine speed, so the
    // coupling is clamp(0.75 w, +-500) and the auto clutch scales it.
    struct {
        float rpm, clutch, engage;
    } cases[] = {
        {6000, 1, 0.5f}, {7500, 1, 1}, {4000, 1, 0}, {6000, 0.2f, 0.2f}, {-6000, 1, 1},
    };
    for (auto &c : cases) {
        set_rpm(c.rpm);
        r->controls.clutch = c.clutch;
        // Wind-up and accumulated torque would carry over from the previous row, since no world
        // step clears them.
        r->drive_angle = 0;
        dBodySetTorque(r->rider_bodies[RIDER_REAR_WHEEL], 0, 0, 0);
        bike_drivetrain_step(r);
        // Engagement counts twice. 6000 rpm is 628.3 rad/s, so f is 471.2 and half engagement
        // passes 0.25 of it, 117.8. At 7500 rpm 589 is clamped to 500.
        float f = fmaxf(-500, fminf(500, c.rpm / 9.549296f * 0.75f));
        EXPECT_NEAR(rear_torque_x(), -c.engage * c.engage * f, 1e-2) << c.rpm;
    }
}

TEST_F(RiderStep, BrakesWithAntilockAndStoppieCut)
{
    r->controls.front_brake = 1;
    r->controls.rear_brake = 0.5f;
    // A brake is a motor force limit on the axle joint, which persists between steps, so each row
    // also shows that the step rewrites it. The half-pressed rear brake stays at 125 whatever the
    // front does.
    struct {
        float front_slip, rear_depth;
        float front_fmax, rear_fmax;
    } cases[] = {
        {1, 0.1f, 250, 125}, // rolling: full brakes
        {3, 0.1f, 0, 125},   // front sliding faster than 2 ft/s: released
        {1, 0, 0, 125},      // rear in the air: the stoppie cut frees the front
    };
    for (auto &c : cases) {
        r->front_contact.depth = 0.1f;
        r->front_contact.point_velocity[0] = c.front_slip;
        r->rear_contact.depth = c.rear_depth;
        bike_drivetrain_step(r);
        EXPECT_FLOAT_EQ(dJointGetHingeParam(r->rider_joints[RIDER_FRONT_AXLE], dParamFMax),
                        c.front_fmax)
            << c.front_slip;
        EXPECT_FLOAT_EQ(dJointGetHingeParam(r->rider_joints[RIDER_REAR_AXLE], dParamFMax),
                        c.rear_fmax);
    }
}

TEST_F(RiderStep, SteeringCommandAndVelocityPull)
{
    struct {
        float target, want;
    } cases[] = {{0.03f, 0}, {0.5f, 0.6666667f}, {-0.5f, -0.6666667f}};
    for (auto &c : cases)
        EXPECT_NEAR(bike_steer_command(r, c.target), c.want, 1e-6);
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    // The target is zero, so the frame's velocity is the error. 0.875 is midway between 0.25 and
    // 1.5 and gives half of 300, which fits a linear ramp between a dead band and the full force.
    struct {
        float error, force;
    } pulls[] = {{0.2f, 0}, {1.5f, 300}, {10, 300}, {0.875f, 150}};
    for (auto &p : pulls) {
        dBodySetForce(frame, 0, 0, 0);
        dBodySetLinearVel(frame, 0, 0, p.error);
        const float target[3] = {0, 0, 0};
        bike_pull_velocity(frame, 300, target);
        const dReal *f = dBodyGetForce(frame);
        EXPECT_NEAR(f[2], -p.force, 1e-3) << p.error;
        EXPECT_EQ(f[1], 0);
        EXPECT_EQ(f[0], 0);
    }
}

TEST_F(RiderStep, ExtendedForkGetsNoForceAndReplaysOnlyClearForces)
{
    rider_step(r, 1);
    EXPECT_EQ(dJointGetSliderParam(r->rider_joints[RIDER_FORK_SLIDER], dParamFMax), 0);
    dJointGroupEmpty(sim_state.contact_group);
    // Non-zero loads go on first; otherwise finding zeros after the replayed step would prove
    // nothing.
    dBodyAddForce(r->rider_bodies[RIDER_TORSO], 1, 2, 3);
    dBodyAddTorque(r->rider_bodies[RIDER_FRAME], 1, 2, 3);
    r->rider_contact_timer = 50;
    rider_step(r, 0);
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const dReal *f = dBodyGetForce(r->rider_bodies[i]), *t = dBodyGetTorque(r->rider_bodies[i]);
        // A sum of squares is zero only when all six components are.
        EXPECT_EQ(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] + t[0] * t[0] + t[1] * t[1] + t[2] * t[2],
                  0);
    }
    // A replayed rider's contact timer does not count down.
    EXPECT_EQ(r->rider_contact_timer, 50);
}

TEST_F(RiderStep, StandingStillAfterTheDropSpoilsTheRun)
{
    struct {
        // At 128 ticks a second these are 1.5 s and 3 s after the drop at tick 0, so the limit
        // lies somewhere between.
        int tick, spoiled;
    } cases[] = {{192, 0}, {384, 1}};
    for (auto &c : cases) {
        // The rows share one rider, so a flag raised earlier must not leak into the next row.
        r->run_spoiled = 0;
        sim_state.tick = c.tick;
        rider_step(r, 0);
        EXPECT_EQ(r->run_spoiled, c.spoiled) << c.tick;
    }
}
