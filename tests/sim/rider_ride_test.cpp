// Riding on flat ground: settling, the drivetrain at full throttle, braking
// and steady turns, each judged by what the physics computes.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "sim/rider.h"
#include "sim/rider_private.h"
#include "sim/sim.h"

namespace {

const float kTicks = 128;

class Ride : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        // 4096 ft square: room for a top-speed run.
        ASSERT_EQ(terrain_init_flat(current_terrain, 9, 4.0f, 0.0f), 1);
        sim_state.tick = 0;
        sim_state.gate_drop_tick = 0;
    }
    void TearDown() override
    {
        if (r)
            rider_free(r);
    }
    void start(const char *bike, float x, float z)
    {
        r = rider_create(bike, 0, "1", nullptr, nullptr, nullptr, nullptr);
        rider_translate(r, x, 0, z);
    }
    void tick() { sim_tick_riders(&r, 1, current_terrain); }
    // Sets the whole bike rolling forward at v ft/s, wheels turning with it.
    void launch(float v)
    {
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetLinearVel(r->rider_bodies[i], 0, 0, -v);
        dBodySetAngularVel(r->rider_bodies[RIDER_FRONT_WHEEL], -v / 1.166666f, 0, 0);
        dBodySetAngularVel(r->rider_bodies[RIDER_REAR_WHEEL], -v / 1.083333f, 0, 0);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            tick();
    }
    float speed()
    {
        float v[3];
        body_vel(r->rider_bodies[RIDER_FRAME], v);
        return v3_len(v);
    }
    float fork() { return (float)dJointGetSliderPosition(r->rider_joints[RIDER_FORK_SLIDER]); }
    void full_throttle()
    {
        r->controls.throttle = 1;
        r->controls.clutch = 1;
    }
    // Road speed at which the engine reaches rpm in gear g, rolling on the
    // tyre's outer radius.
    float road_speed(int g, float rpm)
    {
        const bike_info *b = &r->bike;
        float ratio = b->primary_ratio * b->gear_ratios[g] * r->final_drive;
        return rpm / 9.549296f / ratio * (b->rear_wheel.ring_radius + b->rear_wheel.tyre_radius);
    }
    // The lowest rpm at which full throttle gives no more torque.
    float zero_torque_rpm()
    {
        for (int i = 5; i < BIKE_TORQUE_ENTRIES; i++)
            if (r->bike.torque_open[i] <= 0)
                return (float)i * 500;
        return 0;
    }
    rider *r = nullptr;
};

} // namespace

TEST_F(Ride, SettlesOnFlatGroundAndIdles)
{
    const char *bikes[] = {"crf450(2011)", "250sx(2012)", "crf250(2009)", "kx125", "rs50cr"};
    for (const char *bike : bikes) {
        SCOPED_TRACE(bike);
        start(bike, 500, 500);
        ticks(3 * (int)kTicks);
        EXPECT_GT(r->front_contact.depth, 0);
        EXPECT_GT(r->rear_contact.depth, 0);
        // Sag: the fork and the swingarm carry the bike inside their travel.
        EXPECT_LT(fork(), -0.05f * r->bike.fork_travel);
        EXPECT_GT(fork(), -0.5f * r->bike.fork_travel);
        float arm = (float)dJointGetHingeAngle(r->rider_joints[RIDER_SWINGARM_PIVOT]);
        EXPECT_LT(arm, -0.05f * r->bike.swingarm_travel);
        EXPECT_GT(arm, -0.6f * r->bike.swingarm_travel);
        EXPECT_LT(speed(), 0.1f);
        // Closed throttle, clutch released below the auto-clutch rpm: the
        // engine idles where the closed curve crosses zero (2, 2, 1, 0).
        EXPECT_NEAR(bike_engine_rpm(r), 1500, 10);
        rider_free(r);
        r = nullptr;
    }
}

TEST_F(Ride, FullThrottleShiftsUpOneGearAtATimeToTopSpeed)
{
    // (The "50" rows' gap from first to second gear lands below their
    // downshift rpm, so their automatic gearbox hunts; they are left out.)
    const char *bikes[] = {"crf450(2011)", "250sx(2012)", "crf250(2009)", "kx125"};
    for (const char *bike : bikes) {
        SCOPED_TRACE(bike);
        start(bike, 2000, 4000);
        r->rider_options |= RIDER_OPT_AUTO_SHIFT;
        ticks((int)kTicks);
        full_throttle();
        int gear = 0, drove_early = 0;
        float top = 0, x0 = (float)dBodyGetPosition(r->rider_bodies[RIDER_FRAME])[0];
        for (int i = 0; i < 30 * kTicks; i++) {
            if (bike_engine_rpm(r) < r->setup.auto_clutch_rpms && speed() > 0.2f)
                drove_early = 1;
            int tick_before = sim_state.tick;
            tick();
            if (r->controls.gear != gear) {
                EXPECT_EQ(r->controls.gear, gear + 1);
                EXPECT_EQ(tick_before & 31, 0);
                gear = r->controls.gear;
            }
            top = fmaxf(top, speed());
        }
        EXPECT_EQ(drove_early, 0);
        EXPECT_EQ(gear, bike_info_gear_count(&r->bike) - 1);
        float limit = road_speed(gear, zero_torque_rpm());
        EXPECT_GT(top, 0.95f * limit);
        EXPECT_LT(top, 1.005f * limit);
        float x = (float)dBodyGetPosition(r->rider_bodies[RIDER_FRAME])[0];
        EXPECT_NEAR(x, x0, 2);
        EXPECT_NEAR(bike_roll_angle(r->rider_bodies[RIDER_FRAME]), 0, 0.02f);
        rider_free(r);
        r = nullptr;
    }
}

TEST_F(Ride, WithoutAutoShiftItStaysInFirst)
{
    start("crf450(2011)", 2000, 4000);
    ticks((int)kTicks);
    full_throttle();
    float top = 0;
    for (int i = 0; i < 8 * kTicks; i++) {
        tick();
        EXPECT_EQ(r->controls.gear, 0);
        top = fmaxf(top, speed());
    }
    EXPECT_GT(top, 0.9f * road_speed(0, r->bike.upshift_rpm));
    EXPECT_LT(top, 1.005f * road_speed(0, zero_torque_rpm()));
}

TEST_F(Ride, BrakingDecelaratesWithinTheBrakeTorquesAndDivesTheFork)
{
    start("crf450(2011)", 2000, 4000);
    r->rider_options |= RIDER_OPT_AUTO_SHIFT;
    ticks((int)kTicks);
    full_throttle();
    while (speed() < 60)
        tick();
    r->controls.throttle = 0;
    r->controls.clutch = 0;
    ticks(64);
    float cruise_fork = fork(), v0 = speed();
    r->controls.front_brake = 1;
    r->controls.rear_brake = 1;
    float deepest = 0, slowest_spin = 1e9f;
    int n = 0;
    while (speed() > 10 && n < 10 * kTicks) {
        tick();
        n++;
        deepest = fminf(deepest, fork());
        float spin = (float)dJointGetHingeAngleRate(r->rider_joints[RIDER_FRONT_AXLE]) *
                     (r->bike.front_wheel.ring_radius + r->bike.front_wheel.tyre_radius);
        slowest_spin = fminf(slowest_spin, spin / speed());
    }
    float decel = (v0 - speed()) / ((float)n / kTicks);
    float wheel = r->bike.rear_wheel.ring_radius + r->bike.rear_wheel.tyre_radius;
    // Brake torques at the tyres, plus both wheels' full rolling resistance.
    float bound =
        ((r->setup.brake_torque + r->setup.rear_brake_torque) / wheel + 2 * 15) / r->total_mass;
    EXPECT_LT(decel, bound);
    EXPECT_GT(decel, 0.6f * bound);
    EXPECT_LT(deepest, cruise_fork - 0.1f);
    // Antilock keeps the front tyre rolling with the road.
    EXPECT_GT(slowest_spin, 0.8f);
}

TEST_F(Ride, SteadyTurnsLeanToTheTargetAndMirror)
{
    // Lean-rate steering: above the dab speed the lean allowance is a full
    // turn, so the controller aims for a roll of -steer * 2 pi. The arcade
    // roll motor aims for -steer * pi/4.
    struct mode {
        int arcade;
        float steer, target, tolerance;
    } modes[] = {
        {0, 0.05f, -0.05f * 2 * (float)M_PI, 0.08f},
        {1, 0.5f, -0.5f * (float)M_PI / 4, 0.01f},
    };
    for (const mode &m : modes) {
        SCOPED_TRACE(m.arcade ? "arcade" : "lean rate");
        struct run {
            float steer, roll, heading, x;
        } runs[2] = {{m.steer, 0, 0, 0}, {-m.steer, 0, 0, 0}};
        for (run &c : runs) {
            start("crf450(2011)", 2000, 3000);
            r->rider_options |= RIDER_OPT_AUTO_SHIFT;
            if (m.arcade)
                r->rider_options |= RIDER_OPT_ARCADE;
            else
                r->setup.direct_steering = 0;
            ticks((int)kTicks);
            full_throttle();
            ticks(3 * (int)kTicks);
            r->controls.throttle = 0.3f;
            r->controls.steer = c.steer;
            float x0 = (float)dBodyGetPosition(r->rider_bodies[RIDER_FRAME])[0];
            ticks(6 * (int)kTicks);
            c.roll = bike_roll_angle(r->rider_bodies[RIDER_FRAME]);
            float v[3];
            body_vel(r->rider_bodies[RIDER_FRAME], v);
            c.heading = atan2f(-v[0], -v[2]);
            c.x = (float)dBodyGetPosition(r->rider_bodies[RIDER_FRAME])[0] - x0;
            EXPECT_GT(speed(), r->setup.max_dab_speed);
            EXPECT_NEAR(c.roll, c.steer / m.steer * m.target, m.tolerance) << c.steer;
            EXPECT_EQ(r->crash_timer, 0);
            rider_free(r);
            r = nullptr;
        }
        // Steering right (+) leans right (-roll) and turns right (+x).
        EXPECT_LT(runs[0].roll, 0);
        EXPECT_GT(runs[0].x, 20);
        EXPECT_NEAR(runs[0].roll, -runs[1].roll, 0.01f);
        EXPECT_NEAR(runs[0].heading, -runs[1].heading, 0.02f);
        EXPECT_NEAR(runs[0].x, -runs[1].x, 0.5f);
    }
}

TEST_F(Ride, RidesOverRollingHills)
{
    terrain *t = current_terrain;
    ASSERT_EQ(terrain_init_flat(t, 8, 4.0f, 0.0f), 1);
    std::vector<float> h((size_t)t->side * t->side);
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            h[(size_t)z * t->side + x] = 3 * sinf(z * 0.12f) + 0.5f * sinf(x * 0.3f);
    ASSERT_EQ(terrain_set_heights(t, h.data()), 1);
    start("crf250(2009)", 1000, 1900);
    rider_translate(r, 0, terrain_height_at(t, 1000, 1903.6f) + 0.5f, 0);
    r->rider_options |= RIDER_OPT_AUTO_SHIFT;
    launch(30); // a standing bike needs a foot down to stay up
    r->controls.throttle = 0.5f;
    r->controls.clutch = 1;
    int grounded = 0, n = 8 * (int)kTicks;
    float z0 = (float)dBodyGetPosition(r->rider_bodies[RIDER_FRAME])[2];
    for (int i = 0; i < n; i++) {
        tick();
        ASSERT_EQ(rider_state_finite(r), 1);
        grounded += r->front_contact.depth > 0 || r->rear_contact.depth > 0;
    }
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    EXPECT_EQ(r->crash_timer, 0);
    EXPECT_GT(grounded, n * 8 / 10);
    EXPECT_LT(p[2], z0 - 200); // well down the track
    EXPECT_NEAR(p[0], 1000, 10);
    EXPECT_GT(p[1], terrain_height_at(t, (float)p[0], (float)p[2]));
}
