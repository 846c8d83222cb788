// A robot at walking pace, its foot down, turned by the bars on flat ground.
#include <gtest/gtest.h>
#include <math.h>

#include "autopilot/autopilot_private.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "terrain/terrain.h"

namespace {

// The angle from the nose to the point (x, z), positive to the right.
float bearing(const rider *r, float x, float z)
{
    dVector3 l;
    dBodyGetPosRelPoint(r->rider_bodies[RIDER_FRAME], x, 0, z, l);
    return atan2f((float)l[0], -(float)l[2]);
}

} // namespace

TEST(WalkingSteer, TheBarsTurnTheBikeTowardItsAim)
{
    // The aim 45 degrees off the nose, 60 ft away: crawling at 2 ft/s for
    // 3 s with the walking steer, the bike turns to face it. The steer
    // asks the lean controller for a lean, which at this pace turns the
    // bars the other way: a steer toward the aim would turn the bike away.
    for (float side : {1.0f, -1.0f}) {
        ASSERT_EQ(sim_open(), 1);
        ASSERT_EQ(terrain_init_flat(current_terrain, 9, 4.0f, 0.0f), 1);
        sim_state.tick = 0;
        rider *r = rider_create("kx125", 0, "1", nullptr, nullptr, nullptr, nullptr);
        rider_translate(r, 2000, 0, 3000);
        for (int i = 0; i < 128; i++)
            sim_tick_riders(&r, 1, current_terrain);
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        float aim[3] = {(float)p[0] + side * 42, 0, (float)p[2] - 42};
        float start = bearing(r, aim[0], aim[2]);
        rider_set_dab(r, 1);
        for (int i = 0; i < 3 * 128; i++) {
            const dReal *v = dBodyGetLinearVel(r->rider_bodies[RIDER_FRAME]);
            float speed = sqrtf((float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
            autopilot_speed_control(r, speed, 2);
            rider_set_steer(r, ap_walking_steer(r, speed, aim, 0));
            sim_tick_riders(&r, 1, current_terrain);
        }
        float end = bearing(r, aim[0], aim[2]);
        EXPECT_NEAR(start, side * 0.785f, 0.05f);
        EXPECT_LT(fabsf(end), 0.25f) << "side " << side << ": from " << start << " to " << end;
        EXPECT_EQ(r->crash_timer, 0);
        rider_free(r);
        sim_close();
    }
}
