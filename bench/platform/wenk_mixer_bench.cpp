// The software mixer: one block of 690 stereo samples (one physics step at
// the recording rate) by the number of playing voices.
#include "platform/wenk_mixer.h"

#include <benchmark/benchmark.h>

#include <vector>

// Sets up a mixer by hand on buffers the benchmark owns, starts as many voices as the argument
// says and times the mixing of one block. The voices share one sample buffer but differ in rate
// and volume, and they loop so that they do not run out however many blocks are mixed.
static void BM_MixBlock(benchmark::State &state)
{
    const int n = 690;
    std::vector<int> left(n), right(n);
    std::vector<unsigned char> out(2 * n);
    wenk_mixer m = {};
    m.output = out.data();
    m.left = left.data();
    m.right = right.data();
    m.budget = 16;
    m.stereo = 1;
    m.rate = 88320;
    m.samples_per_block = n;
    std::vector<unsigned char> data(32768);
    // A square wave that starts at 128 - 100 = 28 and switches between that and 228 every 37
    // bytes.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (unsigned char)(128 + 100 * ((i / 37) % 2 ? 1 : -1));
    std::vector<wenk_mixer_sound *> sounds;
    for (int i = 0; i < state.range(0); i++) {
        wenk_mixer_sound *s = wenk_mixer_sound_new(&m, (int)data.size(), data.data(), 0);
        wenk_mixer_sound_set_loop(s, 1);
        wenk_mixer_sound_set_rate(s, 20000 + 1000 * i);
        wenk_mixer_sound_set_volume(s, 32767 - 1000 * i);
        wenk_mixer_sound_play(s);
        sounds.push_back(s);
    }
    for (auto _ : state) {
        wenk_mixer_mix_block(&m);
        benchmark::DoNotOptimize(out.data());
    }
    for (auto *s : sounds)
        wenk_mixer_sound_free(s);
}
BENCHMARK(BM_MixBlock)->Arg(1)->Arg(8)->Arg(16)->Arg(40);
BENCHMARK_MAIN();
