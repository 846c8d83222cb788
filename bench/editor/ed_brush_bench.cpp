// One brush application on a 257 x 257 ground: the running-sum Smooth with
// a wide disc, and Raise for comparison.
#include <benchmark/benchmark.h>

#include "editor/ed.h"
#include "terrain/terrain.h"
#include "tests/support/ts_wiring.h"
#include "view/scene.h"

// Fills a ground with heights that climb from 0 to 16 and start over, sets the editor's widgets,
// then times repeated strokes at one point. Strokes accumulate, as nothing restores the heights
// between iterations.
static void brush(benchmark::State &state, int mode)
{
    terrain *t = current_terrain;
    terrain_init_flat(t, 7, 1.0f, 0.0f);
    for (int i = 0; i < t->side * t->side; i++)
        t->heights[i] = (float)(i % 17);
    ts_wire();
    current_view.window_width = current_view.window_height = 512;
    ed_widgets[ED_W_ZOOM].value = 0;
    ed_widgets[ED_W_RADIUS].value = 64; // 32 world units
    ed_widgets[ED_W_STRENGTH].value = (double)state.range(0);
    ed_init(t);
    // Set after ed_init, so that nothing the init does can replace the mode under test.
    ed.mode = mode;
    const float p[2] = {128, 128};
    for (auto _ : state) {
        ed_brush_apply(p);
        benchmark::ClobberMemory();
    }
    ed_free();
    terrain_free(t);
}

static void BM_Smooth(benchmark::State &state) { brush(state, ED_SMOOTH); }
static void BM_Raise(benchmark::State &state) { brush(state, ED_RAISE); }
// The arguments are values of the strength widget, read through state.range(0).
BENCHMARK(BM_Smooth)->Arg(0)->Arg(3)->Arg(5);
BENCHMARK(BM_Raise)->Arg(0);
BENCHMARK_MAIN();
