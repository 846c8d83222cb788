// Span routine speed in Mpixel/s: SIMD against the portable routines.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <vector>

#include "base/cpu.h"

namespace {

// Times span routines passed in as template arguments, so the SIMD and the plain version of a
// routine run the same loop on the same generated pixels. Each iteration processes one span of
// SPAN pixels in a buffer that is not reset in between, and the iteration count is then turned
// into a pixel rate.
enum { SPAN = 256, TEX = 64 };

std::vector<uint32_t> texels()
{
    std::vector<uint32_t> t(TEX * TEX);
    // The unsigned product wraps and scatters its bits over the whole word; the OR can only add
    // bits to the top byte.
    for (int i = 0; i < TEX * TEX; i++)
        t[i] = (uint32_t)(i * 2654435761u) | ((uint32_t)(i * 7 % 256) << 24);
    return t;
}

void report(benchmark::State &state)
{
    // A million iterations in one second give 256 Mpixel/s.
    state.counters["Mpixel/s"] = benchmark::Counter((double)state.iterations() * (double)SPAN / 1e6,
                                                    benchmark::Counter::kIsRate);
}

template <void (*F)(uint8_t *, int, const uint32_t *, int, int, int32_t, int32_t, int32_t, int32_t)>
void blend(benchmark::State &state)
{
    std::vector<uint32_t> t = texels();
    std::vector<uint8_t> span(SPAN * 3, 90);
    for (auto _ : state) {
        F(span.data(), SPAN, t.data(), TEX, TEX, 12345, 54321, 9000, 3000);
        // Lets the buffer's address escape, so the compiler cannot treat the written pixels as
        // unused.
        benchmark::DoNotOptimize(span.data());
    }
    report(state);
}

template <void (*F)(uint8_t *, int, const uint8_t *, int, int32_t, int32_t, int32_t)>
void modulate(benchmark::State &state)
{
    std::vector<uint8_t> src(TEX * TEX * 3);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (uint8_t)(i * 31);
    std::vector<uint8_t> span(SPAN * 3, 90);
    for (auto _ : state) {
        // The last argument is (62 << 16) / 256 = 15872, so 256 steps add up to 62 << 16, short of
        // the 64 texels of a row.
        F(span.data(), SPAN, src.data(), TEX, 0, 20 << 16, ((TEX - 2) << 16) / SPAN);
        benchmark::DoNotOptimize(span.data());
    }
    report(state);
}

} // namespace

BENCHMARK(blend<cpu_mmx_span_blend_nearest>)->Name("span_blend_nearest/simd");
BENCHMARK(blend<cpu_plain_span_blend_nearest>)->Name("span_blend_nearest/plain");
BENCHMARK(blend<cpu_mmx_span_blend_bilinear>)->Name("span_blend_bilinear/simd");
BENCHMARK(blend<cpu_plain_span_blend_bilinear>)->Name("span_blend_bilinear/plain");
BENCHMARK(modulate<cpu_mmx_span_modulate>)->Name("span_modulate/simd");
BENCHMARK(modulate<cpu_plain_span_modulate>)->Name("span_modulate/plain");
BENCHMARK_MAIN();
