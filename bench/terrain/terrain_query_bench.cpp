// Surface query cost in ns per call, on the default track when it has been
// built, else on an in-memory hilly terrain of the same size (n = 8).
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include <benchmark/benchmark.h>

#include "base/fs.h"
#include "terrain/terrain.h"

namespace {

terrain *ground()
{
    terrain *t = current_terrain;
    if (t->heights)
        return t;
    std::string data = std::string(TRELVANE_BINARY_DIR) + "/data";
    struct stat st;
    if (stat((data + "/rabbithill/terrain.hf").c_str(), &st) == 0) {
        setenv("QZ_HOME", data.c_str(), 1);
        fs_shutdown();
        if (terrain_load(t, "@rabbithill", 1))
            return t;
    }
    terrain_init_flat(t, 8, 2.0f, 0.0f);
    for (int i = 0; i < t->side * t->side; i++)
        t->heights[i] =
            sinf((float)(i % t->side) * 0.05f) * cosf((float)(i / t->side) * 0.03f) * 20.0f;
    return t;
}

// Points spread over the whole grid and a little beyond it.
struct points {
    float xz[1024][2];
    explicit points(const terrain *t)
    {
        unsigned s = 12345;
        for (auto &p : xz)
            for (float &v : p) {
                s = s * 1103515245u + 12345u;
                v = ((float)(s >> 8) / 16777216.0f * 1.1f - 0.05f) * t->world_size;
            }
    }
};

void BM_terrain_height_at(benchmark::State &state)
{
    terrain *t = ground();
    points p(t);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain_height_at(t, p.xz[i & 1023][0], p.xz[i & 1023][1]));
        i++;
    }
}
BENCHMARK(BM_terrain_height_at);

void BM_terrain_normal_at(benchmark::State &state)
{
    terrain *t = ground();
    points p(t);
    size_t i = 0;
    float n[3];
    for (auto _ : state) {
        terrain_normal_at(t, p.xz[i & 1023][0], p.xz[i & 1023][1], n);
        benchmark::DoNotOptimize(n);
        i++;
    }
}
BENCHMARK(BM_terrain_normal_at);

} // namespace

BENCHMARK_MAIN();
