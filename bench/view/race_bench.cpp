// Frames per second of a race drawn at 640 x 480: forty robots set up by the
// game's own race set-up on the default track, seen first-person from the
// middle of the starting gate (slot 20), two world ticks per frame (race
// time at 64 frames a second). Arg 0 is the wait in the gate, from set-up to
// the drop; arg 1 the first 20 s from the drop, the pack leaving the gate
// together. Besides the whole frame's rate it reports the
// drawing alone, the ticks, the model triangles, texture and shader changes
// per frame, and the skinning time: the frame's skinning done again with the
// same poses and detail levels outside the timed part. Run it beside the
// render-only BM_SceneFrame640x480Riders40 of this binary.
#include <math.h>
#include <string.h>

#include <benchmark/benchmark.h>

#include "base/model.h"
#include "bench/view/view_bench.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "view/riderdraw.h"
#include "view/view.h"

namespace {

const int ROBOTS = 40, VIEWED = 20, TICKS_PER_FRAME = 2, RACING_TICKS = 20 * 128;

void start_race(void)
{
    int kinds[TRACK_SLOTS] = {};
    for (int s = 0; s < ROBOTS; s++)
        kinds[s] = GATE_ROBOT;
    race_reset(kinds, 0, 0, 0, 2, 0);
}

float distance(const float a[3], dBodyID b)
{
    const dReal *p = dBodyGetPosition(b);
    float d[3] = {(float)p[0] - a[0], (float)p[1] - a[1], (float)p[2] - a[2]};
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void skin_level(mesh *model, float d, const riderdraw_bones *b, const float *rest)
{
    if (!model)
        return;
    for (mesh *m = (mesh *)model_choose_detail(model, d); m; m = m->next)
        model_skin(m, rest, &b->translation[0][0], &b->rotation[0][0], RIDERDRAW_BONES);
}

// The skinning the last frame did, again: seconds.
double skinning_seconds(const float eye[3])
{
    double t0 = view_bench_now();
    for (int s = 0; s < TRACK_SLOTS; s++) {
        rider *r = race_rider(s);
        if (!r || !riderdraw_in_view(r, eye))
            continue;
        int mode = s == VIEWED
                       ? (scene_config.hide_rider ? RIDERDRAW_VIEW_HIDDEN : RIDERDRAW_VIEW_OWN)
                       : RIDERDRAW_VIEW_OUTSIDE;
        const rider_assets &a = r->assets;
        int parts = riderdraw_parts(mode, r->crash_timer, a.body_model != nullptr,
                                    a.body_fp_model != nullptr, a.head_model != nullptr);
        if (!(parts & (RIDERDRAW_BODY | RIDERDRAW_FP_BODY)))
            continue;
        riderdraw_bones b;
        riderdraw_body_bones(r, &b);
        const float *rest = r->bike.pose_table ? r->bike.pose_table : riderdraw_rest_pose;
        float d = distance(eye, r->rider_bodies[RIDER_TORSO]);
        skin_level(parts & RIDERDRAW_FP_BODY ? a.body_fp_model : a.body_model, d, &b, rest);
        if (parts & RIDERDRAW_RIDER_PLATE)
            skin_level(a.rider_plate_model, d, &b, rest);
    }
    return view_bench_now() - t0;
}

struct race_totals {
    long frames = 0;
    double ticks = 0, draw = 0, skin = 0;
    long triangles = 0, textures = 0, shaders = 0;
};

void report(benchmark::State &state, const race_totals &t)
{
    double n = t.frames > 0 ? (double)t.frames : 1;
    state.counters["fps"] = n / (t.ticks + t.draw);
    state.counters["draw_fps"] = n / t.draw;
    state.counters["tick_ms"] = t.ticks * 1000 / n;
    state.counters["skin_ms"] = t.skin * 1000 / n;
    state.counters["model_triangles"] = (double)t.triangles / n;
    state.counters["texture_changes"] = (double)t.textures / n;
    state.counters["shader_changes"] = (double)t.shaders / n;
}

void BM_RaceFrame640x480Robots40(benchmark::State &state)
{
    view_bench_window gl;
    if (!gl.open()) {
        state.SkipWithError(gl.error);
        gl.close();
        return;
    }
    int racing = (int)state.range(0);
    sim_open();
    cfg_configured_track_name = "rabbithill";
    demo_choose(nullptr);
    start_race();
    if (!race.loaded || !race_rider(VIEWED)) {
        state.SkipWithError("the race did not start");
        gl.close();
        return;
    }
    view_request v = {};
    v.camera_mode = VIEW_CAMERA_RIDER;
    v.viewed_slot = VIEWED;
    v.width = VIEW_BENCH_W;
    v.height = VIEW_BENCH_H;
    race_totals t;
    int end = racing ? sim_state.gate_drop_tick + RACING_TICKS : sim_state.gate_drop_tick;
    while (racing && sim_state.tick < sim_state.gate_drop_tick)
        world_tick();
    for (auto _ : state) {
        double t0 = view_bench_now();
        for (int k = 0; k < TICKS_PER_FRAME; k++)
            world_tick();
        double t1 = view_bench_now();
        view_render(&v);
        glFinish();
        double t2 = view_bench_now();
        t.frames++;
        t.ticks += t1 - t0;
        t.draw += t2 - t1;
        t.triangles += scene_stats.model_triangles;
        t.textures += scene_stats.texture_changes;
        t.shaders += scene_stats.shader_changes;
        state.PauseTiming();
        t.skin += skinning_seconds(current_camera.position);
        if (sim_state.tick >= end) {
            start_race();
            while (racing && sim_state.tick < sim_state.gate_drop_tick)
                world_tick();
        }
        state.ResumeTiming();
    }
    report(state, t);
    race_free_riders();
    race_track_free();
    sim_close();
    gl.close();
}
BENCHMARK(BM_RaceFrame640x480Robots40)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(10);

} // namespace
