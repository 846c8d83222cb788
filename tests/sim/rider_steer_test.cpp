// Steering and lean pieces of the rider step on a bike at rest: the front
// wheel's slip angle, the arcade grip and the arcade controller's roll motor,
// steering torque and pull into the travel, and the lean controller's land
// damping, slow damping and roll-limit terms.
#include <gtest/gtest.h>
#include <math.h>

#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/rider_step_private.h"
#include "sim/sim.h"
#include "tests/sim/lone_rider_fixture.h"

namespace {

class RiderSteer : public LoneRider {
protected:
    // The one-step angular motor the controller put on the frame, or null.
    dJointID frame_motor()
    {
        for (int k = 0; k < dBodyGetNumJoints(body(RIDER_FRAME)); k++) {
            dJointID j = dBodyGetJoint(body(RIDER_FRAME), k);
            if (dJointGetType(j) == dJointTypeAMotor)
                return j;
        }
        return nullptr;
    }
};

const float PI = 3.14159265f;

} // namespace

TEST_F(RiderSteer, SlipAngleOfTheFrontWheelsTravel)
{
    // At rest the steering body lies in the world's axes; its steering axis
    // a gives the wheel's heading (0, -a.z, a.y) against which travel counts.
    const dReal *m = dBodyGetRotation(body(RIDER_STEERING));
    ASSERT_NEAR(m[0] + m[5] + m[10], 3, 1e-6);
    const bike_info &b = r->bike;
    float a[3] = {b.steering_pos[0] - b.fork_lower_pos[0], b.steering_pos[1] - b.fork_lower_pos[1],
                  b.steering_pos[2] - b.fork_lower_pos[2]};
    float len = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    float ay = a[1] / len;
    struct {
        float vx, vz, want;
    } cases[] = {
        {0, -10, 0},                     // straight ahead
        {-0.5f, -0.5f, 0},               // below 1 ft/s: none
        {-3, -10, atanf(3 / (10 * ay))}, // drifting left of the heading
        {3, -10, -atanf(3 / (10 * ay))}, // and right
    };
    for (auto &c : cases) {
        dBodySetLinearVel(body(RIDER_FRONT_WHEEL), c.vx, 0, c.vz);
        EXPECT_NEAR(bike_slip_angle(r), c.want, 1e-5) << c.vx << ", " << c.vz;
    }
    dBodySetLinearVel(body(RIDER_FRONT_WHEEL), 0, 0, 10);
    EXPECT_NEAR(fabsf(bike_slip_angle(r)), PI, 1e-5) << "rolling backward";
}

TEST_F(RiderSteer, ArcadeGripFallsWithTheLean)
{
    struct {
        int arcade;
        float roll, scale;
    } cases[] = {{1, 0, 1},           {1, PI / 8, 0.8125f}, {1, -PI / 8, 0.8125f},
                 {1, PI / 4, 0.625f}, {1, PI / 3, 0.625f},  {0, PI / 4, 1}};
    for (auto &c : cases) {
        rider_reset_pose(r);
        rider_rotate(r, 0, 0, 1, c.roll);
        rider_set_arcade(r, c.arcade);
        EXPECT_NEAR(rider_arcade_friction_scale(r), c.scale, 1e-5)
            << "arcade " << c.arcade << ", roll " << c.roll;
    }
}

TEST_F(RiderSteer, ArcadeRollMotorSteeringTorqueAndPull)
{
    rider_set_arcade(r, 1);
    r->setup.roll_damping = 60; // L = 0.5: a roll rate of at most 1.25 rad/s
    // Upright with the bars full left: the motor rolls the bike toward a lean
    // of 45 degrees at the full rate, and the bars get the full command.
    r->controls.steer = 1;
    dBodySetLinearVel(body(RIDER_FRAME), 4, 0, 0); // sliding sideways
    dBodySetForce(body(RIDER_FRAME), 0, 0, 0);
    dBodySetTorque(body(RIDER_FRONT_WHEEL), 0, 0, 0);
    rider_steering_step(r);
    dJointID motor = frame_motor();
    ASSERT_NE(motor, nullptr);
    EXPECT_NEAR(dJointGetAMotorParam(motor, dParamVel), -1.25, 1e-5);
    EXPECT_NEAR(dJointGetAMotorParam(motor, dParamFMax), 1000, 1e-3);
    dVector3 axis;
    dJointGetAMotorAxis(motor, 0, axis);
    EXPECT_NEAR(axis[2], 1, 1e-5) << "about the frame's long axis";
    const dReal *tw = dBodyGetTorque(body(RIDER_FRONT_WHEEL));
    float torque = sqrtf((float)(tw[0] * tw[0] + tw[1] * tw[1] + tw[2] * tw[2]));
    EXPECT_NEAR(torque, 0.6666667f * r->setup.steering_strength, 1e-3);
    // The pull 20 ft ahead turns the bike into its travel: -0.25 of the
    // velocity there.
    const dReal *f = dBodyGetForce(body(RIDER_FRAME));
    EXPECT_NEAR(f[0], -1, 1e-5);
    EXPECT_NEAR(f[1], 0, 1e-5);
    EXPECT_NEAR(f[2], 0, 1e-5);
    // Nothing of it while crashed.
    dJointGroupEmpty(sim_state.contact_group);
    r->crash_timer = 100;
    rider_steering_step(r);
    EXPECT_EQ(frame_motor(), nullptr);
    r->crash_timer = 0;
}

TEST_F(RiderSteer, LandDampingSlowDampingAndRollLimit)
{
    rider_setup s = r->setup;
    s.leveling = 100, s.roll_damping = 50;
    s.land_damping_factor = 3, s.land_damping_falloff = 0.5f;
    s.slow_damping_speed = 10, s.slow_damping_factor = 0.5f;
    s.roll_limit_angle = 0.5f, s.roll_limit_factor = 2;
    // Level term leveling x roll plus damping wz x roll_damping x land damping.
    struct {
        float wz, roll, speed, land, correction, land_after;
    } cases[] = {
        {0.5f, 0.2f, 20, 1, 20 + 25, 1},
        {0.5f, 0.2f, 20, 3, 20 + 75, 3 - 2 / 128.0f / 0.5f}, // landed: decays over 0.5 s
        {0.5f, 0.2f, 20, 1.01f, 20 + 25.25f, 1},             // but not below 1
        {0.5f, 0.2f, 5, 1, 45 * 0.75f, 1},                   // slow: eased by 0.75
        {0.5f, 0.2f, 0, 1, 45 * 0.5f, 1},                    // standing: by the factor
        {0.5f, 0.7f, 20, 1, 70 + 25 * 1.4f, 1},              // past the limit and leaning further
        {-0.5f, 0.7f, 20, 1, 70 - 25, 1},                    // coming back up: no raise
        {-0.5f, -0.7f, 20, 1, -70 - 25 * 1.4f, 1},
    };
    for (auto &c : cases) {
        float land = c.land;
        EXPECT_NEAR(rider_lean_correction(&s, c.wz, c.roll, c.speed, &land), c.correction, 1e-3)
            << c.wz << " " << c.roll << " " << c.speed << " " << c.land;
        EXPECT_NEAR(land, c.land_after, 1e-6);
    }
    s.land_damping_falloff = 0;
    float land = 3;
    rider_lean_correction(&s, 0, 0, 20, &land);
    EXPECT_EQ(land, 1) << "no falloff: back to 1 at once";
}
