// Control setters, the edge-triggered shift, setup setters and pushing the
// player's settings into a rider.
#include <math.h>

#include "sim/rider_controls.h"
#include "world_tick_fixture.h"

using RiderControls = World;

// Each row names a setter through a function pointer and its field through a pointer to member, so
// one loop checks them all. zero_while_crashed marks the setters that must store 0 while the crash
// timer runs; the others go on taking input.
TEST_F(RiderControls, SettersClampAndRefuseWhileCrashed)
{
    rider *r = add(0, WORLD_KIND_LOCAL, 500, 500);
    struct {
        void (*set)(rider *, float);
        float rider_controls::*field;
        float lo, hi;
        int zero_while_crashed;
    } setters[] = {
        {rider_set_throttle, &rider_controls::throttle, 0, 1, 1},
        {rider_set_clutch, &rider_controls::clutch, 0, 1, 0},
        {rider_set_front_brake, &rider_controls::front_brake, 0, 1, 0},
        {rider_set_rear_brake, &rider_controls::rear_brake, 0, 1, 0},
        {rider_set_steer, &rider_controls::steer, -1, 1, 0},
        {rider_set_dab, &rider_controls::dab, 0, 1, 1},
        {rider_set_back_up, &rider_controls::back_up, 0, 1, 1},
        {rider_set_lean, &rider_controls::lean, -1, 1, 1},
    };
    for (auto &s : setters) {
        // The round before leaves the timer at 100, which would turn the range checks below into
        // crash checks.
        r->crash_timer = 0;
        s.set(r, 1.3f);
        EXPECT_EQ(r->controls.*s.field, s.hi);
        s.set(r, -1.2f);
        EXPECT_EQ(r->controls.*s.field, s.lo);
        // The field holds lo at this point, so finding hi shows the setter stored a value and did
        // not just skip the bad input.
        s.set(r, NAN);
        EXPECT_EQ(r->controls.*s.field, s.hi) << "not a number ends at the top";
        r->crash_timer = 100;
        // 0.75 lies inside all the ranges, so clamping plays no part: the field ends at 0 or at
        // 0.75 by the crash rule alone.
        s.set(r, 0.75f);
        EXPECT_EQ(r->controls.*s.field, s.zero_while_crashed ? 0.0f : 0.75f);
    }
    r->crash_timer = 0;
}

TEST_F(RiderControls, ShiftIsEdgeTriggeredAndStopsAtTheTopGear)
{
    rider *r = add(0, WORLD_KIND_LOCAL, 500, 500);
    int top = 0;
    // Gears run from 0 without gaps, so the last one with a positive ratio is the top. The bound
    // is tested first to keep the read inside the table.
    while (top + 1 < BIKE_GEARS && r->bike.gear_ratios[top + 1] > 0)
        top++;
    r->controls.gear = top;
    r->last_shift_input = 0;
    rider_shift(r, 1);
    EXPECT_EQ(r->controls.gear, top);
    EXPECT_EQ(r->last_shift_input, 1);
    // The last input is 1 here. A new -1 drops a gear, the same -1 held does nothing, and 0 only
    // arms the next shift. Inputs of 2 and -2 change neither gear nor last input. The closing 1
    // differs from the stored -1, so it shifts up without a 0 between.
    struct {
        int input, gear, last;
    } steps[] = {
        {-1, top - 1, -1}, {-1, top - 1, -1}, {0, top - 1, 0}, {-1, top - 2, -1},
        {2, top - 2, -1},  {-2, top - 2, -1}, {1, top - 1, 1},
    };
    for (auto &s : steps) {
        rider_shift(r, s.input);
        EXPECT_EQ(r->controls.gear, s.gear) << s.input;
        EXPECT_EQ(r->last_shift_input, s.last) << s.input;
    }
    r->crash_timer = 10;
    rider_shift(r, 0);
    EXPECT_EQ(r->last_shift_input, 1) << "ignored while crashed";
    r->crash_timer = 0;
}

TEST_F(RiderControls, SetupSettersTurnSettingsIntoRowValues)
{
    rider *r = add(0, WORLD_KIND_LOCAL, 500, 500);
    const bike_info *b = &r->bike;
    // A front change of -100 is held at a sprocket of 3, which is the divisor expected here.
    rider_set_sprockets(r, -100, 2);
    EXPECT_FLOAT_EQ(r->final_drive, (b->rear_sprocket + 2) / 3);
    // 25 mph times 22/15 is about 36.7 ft/s, and the setter holds it to 30.
    rider_set_max_dab_speed(r, 25.0f * 22 / 15);
    EXPECT_EQ(r->setup.max_dab_speed, 30);
    rider_set_slow_damping_factor(r, 0);
    EXPECT_EQ(r->setup.slow_damping_factor, 1);

    rider_player_settings = rider_settings{};
    rider_settings &s = rider_player_settings;
    // Damping settings of 0, 50 and 100 scale the bike's own value by 0.5, 1 and 2, while a spring
    // setting of 50 lands midway between the bike's minimum and maximum.
    s.fork_compression_adjustment = 0;
    s.fork_rebound_adjustment = 100;
    s.fork_spring_rate_adjustment = 50;
    s.shock_compression_adjustment = 50;
    s.stop_wheelies = 2;
    s.arcade = 1;
    s.roll_limit_angle = 90;
    s.max_dab_speed = 25;
    s.rider_mass_distribution = 0.5f;
    rider_arcade_forbidden = 1;
    rider_apply_setup(r);
    EXPECT_FLOAT_EQ(r->suspension.fork_compression, b->fork_compression * 0.5f);
    EXPECT_FLOAT_EQ(r->suspension.fork_rebound, b->fork_rebound * 2);
    EXPECT_FLOAT_EQ(r->suspension.fork_spring, (b->fork_spring_min + b->fork_spring_max) / 2);
    EXPECT_FLOAT_EQ(r->suspension.shock_compression, b->shock_compression);
    EXPECT_FLOAT_EQ(r->setup.roll_limit_angle, (float)M_PI / 2);
    EXPECT_EQ(r->setup.max_dab_speed, 30);
    EXPECT_EQ(r->rider_options & (RIDER_OPT_WHEELIE_CUT | RIDER_OPT_STOPPIE_CUT),
              RIDER_OPT_STOPPIE_CUT);
    EXPECT_EQ(r->rider_options & RIDER_OPT_ARCADE, 0) << "the server forbids arcade";
    dMass m;
    dBodyGetMass(r->rider_bodies[RIDER_TORSO], &m);
    EXPECT_NEAR(m.mass, 0.5 * b->rider_mass, 1e-4);
    // The flag is global, so leaving it set would forbid arcade in the tests that run after this
    // one.
    rider_arcade_forbidden = 0;
}

TEST_F(RiderControls, MassDistributionWithoutMassKeepsTheOldMasses)
{
    rider *r = add(0, WORLD_KIND_LOCAL, 500, 500);
    dMass before, after;
    dBodyGetMass(r->rider_bodies[RIDER_TORSO], &before);
    // Shares of 0 and -0.5 leave the torso no positive mass, and 1.5 gives it more than the whole
    // rider. ODE needs positive masses, so such a share must change nothing.
    for (float x : {0.0f, -0.5f, 1.5f, NAN}) {
        rider_set_mass_distribution(r, x);
        dBodyGetMass(r->rider_bodies[RIDER_TORSO], &after);
        EXPECT_EQ(after.mass, before.mass) << x;
    }
}

TEST_F(RiderControls, AccessorsReadTheRider)
{
    rider *r = add(0, WORLD_KIND_LOCAL, 500, 500);
    EXPECT_STREQ(rider_bike_name(r), "crf450(2011)");
    EXPECT_STREQ(rider_bike_class(r), r->bike.bike_class);
    EXPECT_STREQ(rider_number(r), "1");
    EXPECT_EQ(rider_frame_body(r), r->rider_bodies[RIDER_FRAME]);
    EXPECT_EQ(rider_torso_body(r), r->rider_bodies[RIDER_TORSO]);
    struct {
        int spoiled, finished, want;
    } runs[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {1, 1, 0}};
    for (auto &c : runs) {
        r->run_spoiled = c.spoiled;
        r->finished = c.finished;
        EXPECT_EQ(rider_run_spoiled(r), c.want);
    }
    r->assets.body_texture = 0;
    EXPECT_EQ(rider_body_texture_name(r), nullptr) << "no skin loaded";
}
