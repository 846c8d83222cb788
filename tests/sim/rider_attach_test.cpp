// The rider step's checks on the rider's hold of his bike: a torso torn from
// the frame or shaken too hard starts a crash, unless he is crashed already
// or his contact timer holds crashes off; and the six bike joints' net
// internal force and torque are taken back off the frame.
#include <gtest/gtest.h>
#include <math.h>

#include "sim/rider.h"
#include "sim/sim.h"
#include "tests/sim/lone_rider_fixture.h"

namespace {

using RiderAttach = LoneRider;

} // namespace

TEST_F(RiderAttach, TornTorsoOrViolentAccelerationStartsACrash)
{
    // Frame and torso velocities along -z in ft/s, the velocity stored four
    // ticks ago being 0: the torso's speed against the frame past 31 ft/s
    // tears it off; a change of more than 1376 ft/s^2 with gravity's
    // 32 ft/s^2 (32 ticks to the second over four ticks) shakes it off.
    struct {
        float frame, torso;
        int crash_timer, contact_timer, crashes;
    } cases[] = {
        {0, 30, 0, 0, 0},  // 30 ft/s off the frame and 960 ft/s^2: holds on
        {0, 32, 0, 0, 1},  // torn off
        {42, 42, 0, 0, 0}, // moving together: 1344 ft/s^2 up to speed, with gravity within
        {44, 44, 0, 0, 1}, // 1408 ft/s^2: shaken off
        {0, 32, 0, -1, 0}, // contact timer below 0: no crash
        {44, 44, 0, -1, 0}, {0, 32, 5, 0, 0}, // crashed already
    };
    for (auto &c : cases) {
        rider_reset_pose(r);
        r->crash_timer = c.crash_timer;
        r->rider_contact_timer = c.contact_timer;
        for (auto &v : r->torso_velocity_ring)
            v[0] = v[1] = v[2] = 0;
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetAngularVel(body(i), 0, 0, 0);
        dBodySetLinearVel(body(RIDER_FRAME), 0, 0, -c.frame);
        dBodySetLinearVel(body(RIDER_TORSO), 0, 0, -c.torso);
        rider_check_attach(r);
        EXPECT_EQ(r->crash_timer, c.crashes ? (int)RIDER_CRASH_TICKS : c.crash_timer)
            << "frame " << c.frame << ", torso " << c.torso << ", contact timer "
            << c.contact_timer;
        if (r->crash_timer == RIDER_CRASH_TICKS)
            rider_reset_pose(r); // back on the bike for the next case
    }
}

TEST_F(RiderAttach, JointDriftIsTakenOffTheFrame)
{
    for (auto &fb : r->rider_feedback)
        fb = dJointFeedback{};
    // The first joint pushes its bodies by (1, 2, 3) and (0, -1, 0) and turns
    // the first by (0, 0, 0.5).
    dJointFeedback &fb = r->rider_feedback[0];
    fb.f1[0] = 1, fb.f1[1] = 2, fb.f1[2] = 3;
    fb.f2[1] = -1;
    fb.t1[2] = 0.5;
    dJointID j = r->rider_joints[0];
    const dReal *xf = dBodyGetPosition(body(RIDER_FRAME));
    const dReal *x1 = dBodyGetPosition(dJointGetBody(j, 0)),
                *x2 = dBodyGetPosition(dJointGetBody(j, 1));
    dVector3 d1 = {x1[0] - xf[0], x1[1] - xf[1], x1[2] - xf[2]};
    dVector3 d2 = {x2[0] - xf[0], x2[1] - xf[1], x2[2] - xf[2]};
    // T = t1 + t2 + d1 x f1 + d2 x f2
    double want_t[3] = {
        d1[1] * 3 - d1[2] * 2 + d2[2] * 1,
        d1[2] * 1 - d1[0] * 3,
        0.5 + d1[0] * 2 - d1[1] * 1 - d2[0] * 1,
    };
    struct {
        int tick, crash_timer, applied;
    } cases[] = {{10, 0, 1}, {1, 0, 0}, {10, 1, 0}};
    for (auto &c : cases) {
        sim_state.tick = c.tick;
        r->crash_timer = c.crash_timer;
        dBodySetForce(body(RIDER_FRAME), 0, 0, 0);
        dBodySetTorque(body(RIDER_FRAME), 0, 0, 0);
        bike_cancel_joint_drift(r);
        const dReal *f = dBodyGetForce(body(RIDER_FRAME)), *t = dBodyGetTorque(body(RIDER_FRAME));
        const double want_f[3] = {-1, -1, -3};
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(f[k], c.applied ? want_f[k] : 0, 1e-4) << c.tick << " " << k;
            EXPECT_NEAR(t[k], c.applied ? -want_t[k] : 0, 1e-3) << c.tick << " " << k;
        }
    }
    r->crash_timer = 0;
}
