// Engine synthesis cost per rider and frame: a 60 fps frame's 735 samples
// and the 8820-sample batch after a long gap, on a built-in four-stroke
// (16 pipe bands, four players) with the engine revving so cycles start.
#include <benchmark/benchmark.h>

#include "view/engine_sound.h"

static engine_sound bench_slot;

static void BM_EngineSynthFrame(benchmark::State &state)
{
    int batch = (int)state.range(0);
    enginesnd_load(&bench_slot, nullptr, nullptr);
    engine_input in = {6000, 1, 1, {0, 0, 0}, {0, 0, 30}};
    camera_state cam = {{0, 5, 40}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    float rpm = 3000;
    for (auto _ : state) {
        in.rpm = rpm = rpm > 11000 ? 3000 : rpm + 50;
        int play = (bench_slot.write_position - ENGINE_SOUND_LEAD + batch) & ENGINE_SOUND_MASK;
        benchmark::DoNotOptimize(enginesnd_make(&bench_slot, &in, play));
        benchmark::DoNotOptimize(enginesnd_place(&in, &cam, 1, 1));
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_EngineSynthFrame)->Arg(735)->Arg(ENGINE_SOUND_MAX_BATCH);
