// The control channels driving the local rider: pass-through, reverse
// steering, sticky dab, clutch let-out and edge-triggered shifts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "game/shell/loop_drive.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"

namespace {

// Runs loop_drive_rider one step at a time on a zeroed rider and checks the controls it writes.
// The fixture owns the rider, the test feeds it a control_channel, and a loop_drive carries what
// must be remembered between steps, such as the last shift or dab push. A test therefore keeps one
// loop_drive for its whole sequence, zeroed at the start. The last two arguments turn on reverse
// steering and sticky dab.
struct rider_fixture {
    rider *r;
    rider_fixture()
    {
        r = (rider *)calloc(1, sizeof(rider));
        for (int g = 0; g < BIKE_GEARS; g++)
            r->bike.gear_ratios[g] = 1;
        r->controls.clutch = 1;
    }
    ~rider_fixture() { free(r); }
};

control_channel only(int channel, float v)
{
    control_channel c = {};
    c.value[channel] = v;
    return c;
}

TEST(LoopDrive, ChannelsPassThroughAndSteeringReverses)
{
    rider_fixture f;
    loop_drive d = {};
    control_channel c = {};
    c.value[CHANNEL_STEER] = 0.5f;
    c.value[CHANNEL_THROTTLE] = 0.75f;
    c.value[CHANNEL_FRONT_BRAKE] = 0.25f;
    c.value[CHANNEL_REAR_BRAKE] = 1;
    c.value[CHANNEL_BACK_UP] = 1;
    c.value[CHANNEL_LEAN] = -1;
    loop_drive_rider(f.r, &c, &d, 0, 0);
    const rider_controls &k = f.r->controls;
    EXPECT_FLOAT_EQ(k.steer, 0.5f);
    EXPECT_FLOAT_EQ(k.throttle, 0.75f);
    EXPECT_FLOAT_EQ(k.front_brake, 0.25f);
    EXPECT_FLOAT_EQ(k.rear_brake, 1);
    EXPECT_FLOAT_EQ(k.back_up, 1);
    EXPECT_FLOAT_EQ(k.lean, -1);
    loop_drive_rider(f.r, &c, &d, 1, 0);
    EXPECT_FLOAT_EQ(f.r->controls.steer, -0.5f);
}

TEST(LoopDrive, StickyDabTogglesOnRisingEdges)
{
    // The dab flips when the channel rises to 0.5 or more: 0.6 sets it, 1 is the same push, 0.4
    // releases the key without clearing the dab, and 0.5 is a new push that clears it.
    const float channel[] = {0, 0.6f, 1, 0.4f, 0.5f, 0.2f, 0.2f};
    const float sticky[] = {0, 1, 1, 1, 0, 0, 0};
    const float plain[] = {0, 0.6f, 1, 0.4f, 0.5f, 0.2f, 0.2f};
    rider_fixture a, b;
    // One state per rider, so the sticky run's edge memory cannot affect the plain one.
    loop_drive da = {}, db = {};
    for (int i = 0; i < 7; i++) {
        control_channel c = only(CHANNEL_DAB, channel[i]);
        loop_drive_rider(a.r, &c, &da, 0, 1);
        loop_drive_rider(b.r, &c, &db, 0, 0);
        EXPECT_FLOAT_EQ(a.r->controls.dab, sticky[i]) << i;
        EXPECT_FLOAT_EQ(b.r->controls.dab, plain[i]) << i;
    }
}

TEST(LoopDrive, ClutchPullsInAtOnceAndLetsOutAtFourPerSecond)
{
    rider_fixture f;
    loop_drive d = {};
    control_channel pull = only(CHANNEL_CLUTCH, 1), half = only(CHANNEL_CLUTCH, 0.4375f), off = {};
    loop_drive_rider(f.r, &pull, &d, 0, 0);
    EXPECT_FLOAT_EQ(f.r->controls.clutch, 0);
    loop_drive_rider(f.r, &half, &d, 0, 0); // target 0.5: rises slowly
    // Four per second over a step of 1/128 s is 1/32 a step.
    EXPECT_FLOAT_EQ(f.r->controls.clutch, 4.0f / 128);
    // Starts at 1 because the half-pull step above already raised the clutch by 1/32; 31 more
    // reach 1.
    int steps = 1;
    // The bound ends the test with a failure if the clutch never gets to 1.
    while (f.r->controls.clutch < 1 && steps < 1000) {
        loop_drive_rider(f.r, &off, &d, 0, 0);
        steps++;
    }
    EXPECT_EQ(steps, 32); // a quarter of a second from 0 to 1
}

TEST(LoopDrive, ShiftsOncePerPush)
{
    rider_fixture f;
    loop_drive d = {};
    // The gear starts at 0. A held 1 shifts once, a return to 0 arms the next shift, 0.6 is enough
    // for a push and -0.4 is not.
    const float shift[] = {1, 1, 0, 0.6f, 0, -1, -0.4f};
    const int gear[] = {1, 1, 1, 2, 2, 1, 1};
    for (int i = 0; i < 7; i++) {
        control_channel c = only(CHANNEL_SHIFT, shift[i]);
        loop_drive_rider(f.r, &c, &d, 0, 0);
        EXPECT_EQ(f.r->controls.gear, gear[i]) << i;
    }
}

} // namespace
