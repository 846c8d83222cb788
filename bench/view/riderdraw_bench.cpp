// Posing cost per rider: arms, legs (with the foot targets) and head, for
// a rider at rest on a flat ground, the work done per drawn rider a frame.
#include <benchmark/benchmark.h>

#include "sim/rider.h"
#include "sim/sim.h"
#include "terrain/terrain.h"
#include "view/riderdraw.h"

static void BM_RiderPose(benchmark::State &state)
{
    if (!sim_open() || !terrain_init_flat(current_terrain, 6, 4.0f, 0.0f)) {
        state.SkipWithError("no physics world");
        return;
    }
    rider *r = rider_create("crf450(2011)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    r->controls.dab_blend = 0.5f;
    riderdraw_joints j;
    riderdraw_bones b;
    float pos[3], rot[9];
    for (auto _ : state) {
        riderdraw_arms_ik(r, &j, &b);
        riderdraw_legs_ik(r, &j, &b);
        riderdraw_head_pose(r, pos, rot);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(rot);
    }
    rider_free(r);
}
BENCHMARK(BM_RiderPose);
