// Software composition of one ground texture (ms per block or ring texture)
// with the SIMD and the portable spans.
#include <math.h>
#include <string.h>

#include <benchmark/benchmark.h>

#include "base/cpu.h"
#include "base/image.h"
#include "terrain/decal_index.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain.h"

namespace {

uint8_t tile_image[64 * 64 * 4 * 2];
uint8_t decal_image[64 * 64 * 4 * 2];
uint8_t out[256 * 256 * 3];

// n = 8 terrain with one 64 x 64 tile image, 200 decals and patterned shading.
terrain *fixture()
{
    terrain *t = current_terrain;
    terrain_init_flat(t, 8, 2.0f, 0.0f);
    t->render_mode = 1;
    for (int i = 0; i < 64 * 64 * 4; i++) {
        tile_image[i] = (uint8_t)(i * 31);
        decal_image[i] = (uint8_t)(i % 4 == 3 ? (i / 4) % 256 : i * 7);
    }
    img_mip_build_rgba(tile_image, 64, 64);
    img_mip_build_rgba(decal_image, 64, 64);
    t->tile_pixels[0] = tile_image;
    t->tile_width[0] = t->tile_height[0] = 64;
    for (int i = 0; i < t->side * t->side * 3; i++)
        t->shading[i] = (uint8_t)(100 + i % 60);
    decal_grid_init(t);
    for (int i = 0; i < 200; i++) {
        decal d = {};
        d.pixels = decal_image;
        d.width = d.height = 64;
        d.x = (float)((i * 97) % 1024);
        d.z = (float)((i * 61) % 1024);
        d.size = 4.0f + (float)(i % 9);
        d.aspect = 2.0f;
        d.angle = (float)i;
        d.sin = sinf(d.angle);
        d.cos = cosf(d.angle);
        util_array_append(&t->decals, &d);
    }
    decal_grid_rebuild(t);
    return t;
}

// Arguments: texture side, tile cells per side, SIMD spans (1) or not.
void BM_ground_compose(benchmark::State &state)
{
    terrain *t = fixture();
    int side = (int)state.range(0), size = (int)state.range(1);
    int saved = cpu_mmx;
    cpu_mmx = state.range(2) ? cpu_detect_mmx() : 0;
    int x = 0;
    for (auto _ : state) {
        ground_compose_rgb(t, out, side, x, 32, size);
        x = (x + size) % (256 - size);
        benchmark::DoNotOptimize(out[0]);
    }
    cpu_mmx = saved;
    terrain_free(t);
}
BENCHMARK(BM_ground_compose)
    ->Args({128, 64, 1})
    ->Args({128, 64, 0})
    ->Args({256, 64, 1})
    ->Args({256, 64, 0})
    ->Args({128, 4, 1})
    ->Args({128, 4, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
