// The dab, crash recovery's walking foot and the free feet of a fallen rider.
#include <math.h>
#include <stdarg.h>

#include "sim/rider_dab.h"
#include "world_tick_fixture.h"

namespace {

float line_target[3];
int not_finished(rider *) { return 0; }
int target(rider *, float out[3])
{
    memcpy(out, line_target, sizeof line_target);
    return 1;
}

// The maximum torque of the yaw motor the dab step made on the frame; -1
// when there is none.
float yaw_motor_fmax(const rider *r)
{
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    for (int k = 0; k < dBodyGetNumJoints(frame); k++) {
        dJointID j = dBodyGetJoint(frame, k);
        if (dJointGetType(j) == dJointTypeAMotor)
            return (float)dJointGetAMotorParam(j, dParamFMax);
    }
    return -1;
}

int ode_messages;
void count_ode_message(int, const char *, va_list) { ode_messages++; }

} // namespace

class Dab : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        r = add(0, WORLD_KIND_ROBOT, 500, 500);
        r->setup.max_dab_speed = 30;
        r->front_contact.depth = r->rear_contact.depth = 0.1f;
    }
    void TearDown() override
    {
        current_track.checkpoint_count = 0;
        World::TearDown();
    }
    // Rolled by roll about the bike's long axis, moving at speed.
    void lean(float roll, float speed)
    {
        rider_reset_pose(r);
        rider_rotate(r, 0, 0, 1, roll);
        rider_translate(r, 500, 0, 500);
        set_velocity(r, 0, 0, -speed);
    }
    rider *r;
};

TEST_F(Dab, BlendClimbsToOneInAQuarterSecondWithoutPushAtRest)
{
    lean(0, 0);
    r->controls.dab = 1;
    // Up by 8 per second in the dab, down by 4 in the feet step: 1/4 s.
    int n = 0;
    for (; n < 64; n++) {
        rider_dab_step(r);
        if (r->controls.dab_blend >= 1)
            break;
        rider_feet_step(r);
    }
    EXPECT_GE(n + 1, 30);
    EXPECT_LE(n + 1, 32);
    EXPECT_FLOAT_EQ(r->controls.dab_blend, 1);
    rider_feet_step(r);
    const dReal *f = dBodyGetForce(r->rider_bodies[RIDER_FRAME]);
    EXPECT_EQ(f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 0) << "upright: nothing to push";
    r->controls.dab = 0;
    for (int i = 0; i < 16; i++)
        rider_feet_step(r);
    EXPECT_FLOAT_EQ(r->controls.dab_blend, 1 - 17.0f / 32);
    for (int i = 0; i < 32; i++)
        rider_feet_step(r);
    EXPECT_EQ(r->controls.dab_blend, 0);
}

TEST_F(Dab, FastRidersDabOnlyWhenLeaningFar)
{
    struct {
        float roll;
        int dabs;
    } cases[] = {{0.3f, 0}, {0.6f, 1}, {-0.6f, 1}};
    for (auto &c : cases) {
        lean(c.roll, 20);
        r->controls.dab = 1;
        r->controls.dab_blend = 0;
        rider_dab_step(r);
        EXPECT_EQ(r->controls.dab_blend > 0, c.dabs) << c.roll;
    }
}

TEST_F(Dab, YawMotorFadesAsTheLineLinesUpAhead)
{
    ts_wire({{"sim.check_finished",
              "no race is set up: what an earlier race left must not count him finished",
              [](ts_wiring *w) { w->sim.check_finished = not_finished; }},
             {"sim.line_target", "the line ahead is placed by the test, not learned",
              [](ts_wiring *w) { w->sim.line_target = target; }}});
    current_track.checkpoint_count = 1; // a timed track
    r->rider_options |= RIDER_OPT_AUTO_DAB;
    struct {
        float side;
        float share;
    } cases[] = {{0, 0}, {2, 0.5f}};
    for (auto &c : cases) {
        lean(0.5f, 0);
        r->gates_passed = 1; // the reset cleared the race state
        dJointGroupEmpty(sim_state.contact_group);
        r->controls.dab = 1;
        float p[3];
        body_pos(r->rider_bodies[RIDER_FRAME], p);
        // 16 ft ahead (the bike faces -z), side ft to the right.
        v3_set(line_target, p[0] + c.side, p[1], p[2] - 16);
        rider_dab_step(r);
        EXPECT_NEAR(yaw_motor_fmax(r), 320 * r->total_mass * c.share, 1.0f) << c.side;
    }
    dJointGroupEmpty(sim_state.contact_group);
}

TEST_F(Dab, FreeFeetFallToTheGroundWithinLegLength)
{
    r->crash_timer = 400;
    const float *pts = r->bike.rider_points;
    float leg = pts[BIKE_POINT_THIGH] + pts[BIKE_POINT_SHIN];
    float t[3];
    body_pos(r->rider_bodies[RIDER_TORSO], t);
    for (rider_free_foot &f : r->free_feet) {
        v3_set(f.pos, t[0], t[1] - 1.5f, t[2]);
        v3_set(f.vel, 3, 0, 0);
    }
    for (int i = 0; i < 256; i++)
        rider_feet_step(r);
    for (int k = 0; k < 2; k++) {
        const rider_free_foot &f = r->free_feet[k];
        float hip[3], d[3];
        body_point_world(r->rider_bodies[RIDER_TORSO], pts[BIKE_POINT_HIP + 3 * k],
                         pts[BIKE_POINT_HIP + 3 * k + 1], pts[BIKE_POINT_HIP + 3 * k + 2], hip);
        v3_sub(d, f.pos, hip);
        EXPECT_LE(v3_len(d), leg + 1e-3f);
        EXPECT_GE(f.pos[1], 0.25f - 1e-5f);
        EXPECT_TRUE(sim_finite3(f.pos));
    }
    r->crash_timer = 0;
}

TEST_F(Dab, RecoveryWalksOneFootBackToItsPeg)
{
    struct {
        float roll;
        int foot;
    } cases[] = {{-0.4f, 0}, {0.4f, 1}};
    for (auto &c : cases) {
        lean(c.roll, 0);
        dJointAttach(r->rider_joints[RIDER_MOUNT], nullptr, nullptr);
        r->crash_timer = 300;
        for (rider_free_foot &f : r->free_feet) {
            v3_set(f.pos, 520, 0.25f, 500);
            v3_set(f.vel, 0, 0, 0);
        }
        rider_crash_recovery(r);
        const rider_free_foot &moved = r->free_feet[c.foot], &kept = r->free_feet[1 - c.foot];
        EXPECT_NEAR(v3_len(moved.vel), 4, 1e-4f);
        EXPECT_LT(moved.vel[0], 0) << "toward the bike";
        EXPECT_EQ(v3_len(kept.vel), 0);
        dJointGroupEmpty(sim_state.contact_group);
    }
    r->crash_timer = 0;
}

TEST_F(Dab, FootHeldDownFromTheAirLandsOnTheWheels)
{
    // A new rider in the air with the foot already down. At 0.25 the torso
    // sits exactly on its vertical mount point; more lowers that point, so
    // the mount pulls the frame up against its fully extended suspension
    // from the first step. ODE must solve every step and the bike come to
    // rest on its wheels.
    const float dabs[] = {0.25f, 0.5f, 1};
    dMessageFunction *old = dGetMessageHandler();
    dSetMessageHandler(count_ode_message);
    for (float dab : dabs) {
        rider_free(r);
        r = add(0, WORLD_KIND_LOCAL, 500, 500);
        rider_translate(r, 0, 1, 0);
        ode_messages = 0;
        float lowest = 1e9f, p[3], v[3];
        for (int i = 0; i < 3 * 128; i++) {
            r->controls.dab = dab;
            world_tick();
            body_pos(r->rider_bodies[RIDER_FRAME], p);
            lowest = fminf(lowest, p[1]);
        }
        body_vel(r->rider_bodies[RIDER_FRAME], v);
        EXPECT_EQ(ode_messages, 0) << dab;
        EXPECT_GT(lowest, 0.5f * r->bike.frame_pos[1]) << dab;
        EXPECT_GT(r->front_contact.depth, 0) << dab;
        EXPECT_GT(r->rear_contact.depth, 0) << dab;
        EXPECT_LT(v3_len(v), 0.1f) << dab;
    }
    dSetMessageHandler(old);
}
