// Frames per second of the whole scene at 640 x 480 on the current GL
// (Mesa's software renderer under Xvfb), the default track from behind the
// starting gate with 40 riders in view, drawing only (nothing moves). Needs
// a display and the built game data; without them the benchmark reports an
// error and does nothing.
#include <math.h>

#include <benchmark/benchmark.h>

#include "bench/view/view_bench.h"
#include "sim/rider.h"
#include "sim/shape.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "view/view.h"

namespace {

// Also indexes the slot tables of world_state, so it must not exceed their length.
const int RIDERS = 40;

// Owns the window, the loaded track and the riders for one run. close() must follow open() even
// when that failed, since a failure can leave the window open.
struct gl_track {
    view_bench_window gl;
    rider *riders[RIDERS] = {};
    const char *error = nullptr;

    int open()
    {
        if (!gl.open())
            return fail(gl.error);
        char folder[] = "rabbithill";
        char long_name[256];
        // A track without gates is refused here because the placing below divides by the gate
        // count.
        if (!track_load(folder, long_name, sizeof long_name) || current_track.start_gate_count < 1)
            return fail("track did not load");
        sim_open();
        memset(&scene_world, 0, sizeof scene_world);
        memset(world_state.slot_riders, 0, sizeof world_state.slot_riders);
        world_state.own_slot = -1;
        for (int i = 0; i < RIDERS; i++) {
            const start_gate &g = current_track.start_gates[i % current_track.start_gate_count];
            rider *r = rider_create("crf450(2011)", i, "1", nullptr, nullptr, nullptr, nullptr);
            rider_rotate(r, 0, 1, 0, g.angle);
            // Riders beyond the gate count line up in further rows 8 units apart: with 12 gates,
            // rider 11 stands at its gate (0), rider 12 is 8 back and rider 39 is 24 back.
            float back = (float)(i / current_track.start_gate_count) * 8.0f;
            rider_translate(r, g.x + back * sinf(g.angle),
                            terrain_height_at(current_terrain, g.x, g.z) + 1.2f,
                            g.z + back * cosf(g.angle));
            riders[i] = r;
            world_state.slot_riders[i] = r;
            world_state.slot_kinds[i] = 2;
        }
        aim_camera();
        return 1;
    }
    int fail(const char *why)
    {
        error = why;
        return 0;
    }
    // Behind and above the middle of the line-up, looking along it.
    void aim_camera()
    {
        const start_gate &g = current_track.start_gates[current_track.start_gate_count / 2];
        trackside_camera c = {};
        c.position[0] = g.x + 30 * sinf(g.angle);
        c.position[2] = g.z + 30 * cosf(g.angle);
        // Comes after x and z because the ground is sampled under the camera, not at the gate.
        c.position[1] = terrain_height_at(current_terrain, c.position[0], c.position[2]) + 12;
        float d[3] = {g.x - c.position[0],
                      terrain_height_at(current_terrain, g.x, g.z) - c.position[1],
                      g.z - c.position[2]};
        // Yaw is measured from +z toward +x and a negative pitch looks down: at gate angle 0 on
        // level ground d is (0, -12, -30), giving a yaw of pi and a pitch of about -0.38.
        c.yaw = atan2f(d[0], d[2]);
        c.pitch = atan2f(d[1], sqrtf(d[0] * d[0] + d[2] * d[2]));
        view_trackside = c;
    }
    void close()
    {
        // By reference, so the null lands in the array and a second close() frees nothing twice.
        for (rider *&r : riders)
            if (r) {
                rider_free(r);
                r = nullptr;
            }
        memset(&scene_world, 0, sizeof scene_world);
        memset(world_state.slot_riders, 0, sizeof world_state.slot_riders);
        if (current_track.loaded)
            track_free();
        if (sim_state.open)
            sim_close();
        gl.close();
    }
};

void BM_SceneFrame640x480Riders40(benchmark::State &state)
{
    gl_track g;
    if (!g.open()) {
        state.SkipWithError(g.error);
        g.close();
        return;
    }
    view_request v = {};
    v.camera_mode = VIEW_CAMERA_TRACKSIDE;
    v.viewed_slot = -1;
    v.width = VIEW_BENCH_W;
    v.height = VIEW_BENCH_H;
    long frames = 0, billboards = 0, triangles = 0, textures = 0, shaders = 0;
    for (auto _ : state) {
        view_render(&v);
        // Waits until GL has finished the frame; otherwise the loop could time little more than
        // the queueing of commands.
        glFinish();
        frames++;
        billboards += scene_stats.billboards;
        triangles += scene_stats.model_triangles;
        textures += scene_stats.texture_changes;
        shaders += scene_stats.shader_changes;
    }
    // A rate is divided by the measured time: 120 frames in 2 seconds report 60.
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.counters["model_triangles"] = (double)triangles / (double)frames;
    state.counters["billboards"] = (double)billboards / (double)frames;
    state.counters["texture_changes"] = (double)textures / (double)frames;
    state.counters["shader_changes"] = (double)shaders / (double)frames;
    g.close();
}
// Wall time, since rendering done outside this thread would be missing from its CPU time.
BENCHMARK(BM_SceneFrame640x480Riders40)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Supplies main() for the whole program, so no other file linked into it may define one.
BENCHMARK_MAIN();
