// Terrain drawing over a scripted camera flight: triangles and fans per
// frame against the full grid (two triangles per grid cell), captured
// without GL, on the default track when it has been built, else on an
// in-memory terrain of rolling hills of the same size (n = 8).
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include <benchmark/benchmark.h>

#include "base/fs.h"
#include "terrain/terrain_lod.h"

namespace {

struct counts {
    long fans, triangles;
};

void count_fan(void *ctx, const terrain_fan *f)
{
    counts *c = (counts *)ctx;
    c->fans++;
    c->triangles += f->count - 2;
}

terrain *hills()
{
    static terrain *t = nullptr;
    if (t)
        return t;
    t = (terrain *)calloc(1, sizeof(terrain));
    terrain_reset(t);
    std::string data = std::string(TRELVANE_BINARY_DIR) + "/data";
    struct stat st;
    if (stat((data + "/rabbithill/terrain.hf").c_str(), &st) == 0) {
        setenv("QZ_HOME", data.c_str(), 1);
        fs_shutdown();
        if (terrain_load(t, "@rabbithill", 1)) {
            terrain_lod_finish(t);
            return t;
        }
    }
    terrain_init_flat(t, 8, 2.0f, 0.0f);
    t->error_scale = terrain_config.error_scale;
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            t->heights[z * t->side + x] = 25.0f * sinf(x * 0.02f) * cosf(z * 0.015f);
    t->heights_generation++;
    terrain_update_height_range(t);
    terrain_lod_finish(t);
    return t;
}

// Frame i of a flight around the track, 10 ft up, looking along the path.
void place_camera(terrain *t, int i)
{
    float a = (float)i * 0.01f, r = t->world_size * 0.35f, mid = t->world_size * 0.5f;
    t->camera_pos[0] = mid + r * cosf(a);
    t->camera_pos[2] = mid + r * sinf(a);
    t->camera_pos[1] = terrain_height_at(t, t->camera_pos[0], t->camera_pos[2]) + 10.0f;
    float v[3] = {-sinf(a), -0.2f, cosf(a)};
    float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; k++)
        t->view_dir[k] = v[k] / l;
}

void BM_TerrainDrawFlight(benchmark::State &state)
{
    terrain *t = hills();
    counts c = {0, 0};
    terrain_fan_hook = count_fan;
    terrain_fan_hook_ctx = &c;
    long frames = 0;
    for (auto _ : state) {
        place_camera(t, (int)(frames % 628));
        terrain_draw(t);
        frames++;
    }
    terrain_fan_hook = nullptr;
    double full = 2.0 * (t->side - 1) * (t->side - 1);
    double tris = (double)c.triangles / (double)frames;
    state.counters["triangles"] = tris;
    state.counters["fans"] = (double)c.fans / (double)frames;
    state.counters["full_grid"] = full;
    state.counters["fewer_x"] = full / tris;
}
BENCHMARK(BM_TerrainDrawFlight)->Unit(benchmark::kMillisecond);

// The recomputation after an edit, one frame's budget at a time.
void BM_TerrainLodStep(benchmark::State &state)
{
    terrain *t = hills();
    for (auto _ : state) {
        if (terrain_lod_precompute(t, TERRAIN_LOD_BUDGET))
            t->heights_generation++;
    }
}
BENCHMARK(BM_TerrainLodStep)->Unit(benchmark::kMicrosecond);

} // namespace
