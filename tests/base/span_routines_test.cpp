// The span routines: exact results on known texels, and the SIMD routines
// byte for byte equal to the portable ones over random data.
#include <gtest/gtest.h>

#include <random>
#include <stdint.h>
#include <string.h>
#include <vector>

#include "base/cpu.h"

namespace {

// Packs a texel so that its bytes lie in memory as r, g, b, a on any byte order. On a
// little-endian machine texel(10, 20, 30, 255) is 0xff1e140a.
uint32_t texel(int r, int g, int b, int a)
{
    uint8_t t[4] = {(uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a};
    uint32_t v;
    memcpy(&v, t, 4);
    return v;
}

// The arguments are the destination pixels of 3 bytes each, their count, the texels, width and
// height, then u, v and their steps per pixel. Coordinates are 16.16 fixed point, so 65536 is one
// texel.
typedef void (*blend_fn)(uint8_t *, int, const uint32_t *, int, int, int32_t, int32_t, int32_t,
                         int32_t);
// The source has 3 bytes per texel and is followed by its row width. There is a step for u only,
// so v stays the same along the span.
typedef void (*modulate_fn)(uint8_t *, int, const uint8_t *, int, int32_t, int32_t, int32_t);

} // namespace

TEST(SpanRoutines, BlendRules)
{
    // 2 x 1 texels: transparent green, then half-transparent white
    uint32_t tex[2] = {texel(0, 255, 0, 0), texel(255, 255, 255, 128)};
    uint32_t opaque[1] = {texel(10, 20, 30, 255)};
    struct {
        const uint32_t *t;
        int w;
        int32_t u;
        uint8_t before, after[3];
    } cases[] = {
        {tex, 2, 0, 77, {77, 77, 77}},        // alpha 0: untouched
        {tex, 2, 65536, 0, {128, 128, 128}},  // alpha 128 over black: about half
        {opaque, 1, 0, 99, {10, 20, 30}},     // opaque: copied exactly
        {tex, 2, -300000, 77, {77, 77, 77}},  // left of the image: column 0
        {tex, 2, 900000, 0, {128, 128, 128}}, // right of it: the last column
    };
    // Both versions run through the same cases, so the expected bytes bind the portable and the
    // MMX routine alike.
    blend_fn fns[] = {cpu_plain_span_blend_nearest, cpu_mmx_span_blend_nearest};
    for (blend_fn fn : fns)
        for (auto &c : cases) {
            uint8_t px[3] = {c.before, c.before, c.before};
            fn(px, 1, c.t, c.w, 1, c.u, 0, 0, 0);
            EXPECT_EQ(0, memcmp(px, c.after, 3)) << c.u << " " << (int)px[0];
        }
}

TEST(SpanRoutines, BilinearAtTexelCentreAndOneTexelImages)
{
    uint32_t tex[4] = {texel(200, 100, 1, 255), texel(0, 0, 0, 255), texel(9, 9, 9, 255),
                       texel(50, 50, 50, 255)};
    blend_fn fns[] = {cpu_plain_span_blend_bilinear, cpu_mmx_span_blend_bilinear};
    for (blend_fn fn : fns) {
        uint8_t px[3] = {0, 0, 0};
        // 32768 is half a texel, the centre of the first one. There the neighbours have no weight,
        // so the colour must come out exactly.
        fn(px, 1, tex, 2, 2, 32768, 32768, 0, 0);
        EXPECT_EQ(px[0], 200);
        EXPECT_EQ(px[1], 100);
        EXPECT_EQ(px[2], 1);
        // a one-texel image is sampled inside itself wherever u and v point
        uint8_t span[9] = {};
        // u takes the values -100000, -30000 and 40000. Even the last, inside the texel but right
        // of its centre, must not blend in a neighbour that does not exist.
        fn(span, 3, tex, 1, 1, -100000, 500000, 70000, -90000);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(span[i * 3], 200) << i;
    }
}

TEST(SpanRoutines, ModulateBrightensAndDarkens)
{
    struct {
        uint8_t source, dest, result;
    } cases[] = {{128, 100, 100}, {255, 100, 200}, {0, 100, 0}, {255, 200, 255}};
    // A source of 128 leaves the destination unchanged, 255 about doubles it and 0 makes it black.
    // Doubling 200 must stop at 255 and not wrap around.
    modulate_fn fns[] = {cpu_plain_span_modulate, cpu_mmx_span_modulate};
    for (modulate_fn fn : fns)
        for (auto &c : cases) {
            std::vector<uint8_t> src(2 * 2 * 3, c.source);
            uint8_t px[3] = {c.dest, c.dest, c.dest};
            fn(px, 1, src.data(), 2, 0, 0, 0);
            EXPECT_EQ(px[0], c.result) << (int)c.source << " " << (int)c.dest;
        }
}

TEST(SpanRoutines, SimdMatchesPlainOverRandomData)
{
    // The fixed seed repeats the same rounds on each run with the same library, so the round
    // number in a failure message is enough to find the case again.
    std::mt19937 rng(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; round++) {
        // The small ranges bring up one-texel images, empty spans and counts that are no multiple
        // of a SIMD step.
        int w = pick(1, 9), h = pick(1, 9), count = pick(0, 40);
        std::vector<uint32_t> tex(w * h);
        for (auto &t : tex) {
            // A quarter of the texels are transparent, 3/16 are set opaque and the rest get a
            // random alpha, so the special cases appear often beside real blending.
            int a = pick(0, 3) == 0 ? 0 : pick(0, 3) == 0 ? 255 : pick(0, 255);
            t = texel(pick(0, 255), pick(0, 255), pick(0, 255), a);
        }
        std::vector<uint8_t> start(count * 3);
        for (auto &b : start)
            b = (uint8_t)pick(0, 255);
        // Spans start up to three texels outside the image and may run out on the other side,
        // which exercises the clamping.
        int32_t u = pick(-3 << 16, (w + 3) << 16), v = pick(-3 << 16, (h + 3) << 16);
        int32_t du = pick(-40000, 40000), dv = pick(-40000, 40000);
        const blend_fn pairs[2][2] = {{cpu_plain_span_blend_nearest, cpu_mmx_span_blend_nearest},
                                      {cpu_plain_span_blend_bilinear, cpu_mmx_span_blend_bilinear}};
        for (auto &p : pairs) {
            // Blending reads the destination, so both routines need the same starting pixels.
            std::vector<uint8_t> a = start, b = start;
            p[0](a.data(), count, tex.data(), w, h, u, v, du, dv);
            p[1](b.data(), count, tex.data(), w, h, u, v, du, dv);
            ASSERT_EQ(a, b) << "round " << round;
        }
        // modulating: the caller keeps x + 1 and y + 1 inside the source
        int sw = w + 1, sh = h + 1;
        std::vector<uint8_t> src(sw * sh * 3);
        for (auto &s : src)
            s = (uint8_t)pick(0, 255);
        int mcount = count > 0 ? count : 1;
        int32_t mu = pick(0, ((sw - 1) << 16) - 1), mv = pick(0, ((sh - 1) << 16) - 1);
        // Bounds the step so that the last pixel still has a right neighbour. With sw = 2, mu =
        // 25535 and 5 pixels the largest step is 40000 / 4 = 10000, which ends at 65535, still in
        // column 0. A single pixel takes no step and would divide by zero here.
        int32_t mdu = mcount > 1 ? pick(0, (((sw - 1) << 16) - 1 - mu) / (mcount - 1)) : 0;
        std::vector<uint8_t> a(mcount * 3), b;
        for (auto &x : a)
            x = (uint8_t)pick(0, 255);
        b = a;
        cpu_plain_span_modulate(a.data(), mcount, src.data(), sw, mu, mv, mdu);
        cpu_mmx_span_modulate(b.data(), mcount, src.data(), sw, mu, mv, mdu);
        ASSERT_EQ(a, b) << "modulate round " << round;
    }
}

TEST(SpanRoutines, DetectDoesNotFail)
{
    int flag = cpu_detect_mmx();
    EXPECT_EQ(flag, cpu_mmx);
#if defined(__x86_64__)
    EXPECT_EQ(flag, 1); // every x86-64 processor has MMX
#endif
}
