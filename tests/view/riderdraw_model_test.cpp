// The built rider body on the posing's bones: skinned with the rider at
// rest, its hands reach the grips and its boot heels the pegs, also leaned
// over.
// Skipped when the game data is not built.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <string>

#include "base/fs.h"
#include "base/model.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "terrain/terrain.h"
#include "tests/support/ts_need.h"
#include "tests/view/view_fixture.h"
#include "view/riderdraw.h"

namespace {

// Skins the body for the rider's current pose; returns the world position
// of the rest vertex farthest along dir (the tip of a limb).
void limb_tip(const rider *r, mesh *m, const float dir[3], float out[3])
{
    riderdraw_bones b;
    riderdraw_body_bones(r, &b);
    dBodyID t = r->rider_bodies[RIDER_TORSO];
    model_skin(m, riderdraw_rest_pose, &b.translation[0][0], &b.rotation[0][0], RIDERDRAW_BONES);
    const float *rest = m->positions + 3 * (size_t)m->vertex_count;
    int best = 0;
    for (int i = 1; i < m->vertex_count; i++) {
        const float *a = rest + 3 * i, *c = rest + 3 * best;
        if (a[0] * dir[0] + a[1] * dir[1] + a[2] * dir[2] >
            c[0] * dir[0] + c[1] * dir[1] + c[2] * dir[2])
            best = i;
    }
    const float *s = m->positions + 3 * best;
    dVector3 w;
    dBodyGetRelPointPos(t, s[0], s[1], s[2], w);
    for (int i = 0; i < 3; i++)
        out[i] = (float)w[i];
}

float distance_to(dBodyID body, const float *local, const float w[3])
{
    dVector3 p;
    dBodyGetRelPointPos(body, local[0], local[1], local[2], p);
    float d = 0;
    for (int i = 0; i < 3; i++)
        d += ((float)p[i] - w[i]) * ((float)p[i] - w[i]);
    return sqrtf(d);
}

} // namespace

TEST(RiderModel, BuiltBodyReachesGripsAndPegs)
{
    ts_folders folders;
    TS_NEED(ts_folders_open_game(&folders, "view"), "game data not built");
    fs_shutdown();
    ASSERT_EQ(sim_open(), 1);
    ASSERT_EQ(terrain_init_flat(current_terrain, 6, 4.0f, 0.0f), 1);
    rider *r = rider_create("crf450(2011)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    mesh *m = r->assets.body_model;
    if (!m) {
        rider_free(r);
        fs_shutdown();
        TS_NEED(0, "the built data's rider body");
    }
    ASSERT_EQ(m->bone_count, RIDERDRAW_BONES);
    for (float lean : {0.0f, 0.4f}) {
        rider_reset_pose(r);
        rider_rotate(r, 0, 0, 1, lean);
        for (int k = 0; k < 2; k++) {
            float s = k ? 1.0f : -1.0f, out[3] = {s, 0, 0}, down[3] = {s * 0.05f, -1, 0.01f},
                  tip[3];
            limb_tip(r, m, out, tip);
            EXPECT_LT(distance_to(r->rider_bodies[RIDER_STEERING],
                                  r->bike.rider_points + BIKE_POINT_GRIP + 3 * k, tip),
                      0.35f)
                << "hand " << k << " lean " << lean;
            limb_tip(r, m, down, tip);
            EXPECT_LT(distance_to(r->rider_bodies[RIDER_FRAME],
                                  r->bike.rider_points + BIKE_POINT_PEG + 3 * k, tip),
                      0.3f)
                << "boot " << k << " lean " << lean;
        }
    }
    rider_free(r);
    fs_shutdown();
}
