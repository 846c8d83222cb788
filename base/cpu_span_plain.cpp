// Portable span routines: the 16-bit word arithmetic spelled out per channel.
#include "base/cpu.h"

#include "base/cpu_span_private.h"

// Each span function walks its row once, picks the source texels for a pixel and mixes them into
// the destination in place. The two bilinear paths share weights and filter, and the two blending
// paths share blend. Operands of hi stay within 16 bits, so its product fits 32 bits: 65535 *
// 65535 is just below 2^32. Nothing is kept between calls.
static inline uint32_t hi(uint32_t p, uint32_t q) { return (p * q) >> 16; }

static inline uint32_t sat(uint32_t s) { return s > 65535 ? 65535 : s; }

// Blends colour bytes c with alpha a onto the 3-byte pixel d.
static void blend(uint8_t *d, const uint8_t *c, uint32_t a)
{
    // Both shortcuts give the bytes the formula below would: hi(x, 65535) is x - 1 for x above 0,
    // and the final shift drops that loss.
    if (a == 0)
        return;
    if (a == 255) {
        d[0] = c[0], d[1] = c[1], d[2] = c[2];
        return;
    }
    for (int i = 0; i < 3; i++)
        d[i] = (uint8_t)(sat(hi(c[i] * 257u, a * 257u) + hi(d[i] * 257u, (255 - a) * 257u)) >> 8);
}

// The four weights for t00, t10, t11, t01 of a 16-bit fraction pair.
static void weights(uint32_t fx, uint32_t fy, uint32_t w[4])
{
    // Truncation leaves the sum slightly under 65535: fractions of 32768 give 16383, 16383, 16384
    // and 16383. White then filters to 65529, which still shifts down to 255.
    w[0] = hi(65535 - fx, 65535 - fy);
    w[1] = hi(fx, 65535 - fy);
    w[2] = hi(fx, fy);
    w[3] = hi(65535 - fx, fy);
}

// Filtered words (before the division by 256) of n channels of four pixels.
static void filter(const uint8_t *const t[4], const uint32_t w[4], int n, uint32_t *out)
{
    for (int c = 0; c < n; c++) {
        uint32_t s = 0;
        for (int i = 0; i < 4; i++)
            s = sat(s + hi(t[i][c] * 257u, w[i]));
        out[c] = s;
    }
}

void cpu_plain_span_blend_nearest(uint8_t *span, int count, const uint32_t *texels, int width,
                                  int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    for (int i = 0; i < count; i++, span += 3, u += du, v += dv) {
        int x = m_clampi(u >> 16, 0, width - 1), y = m_clampi(v >> 16, 0, height - 1);
        const uint8_t *t = (const uint8_t *)(texels + (long)y * width + x);
        blend(span, t, t[3]);
    }
}

void cpu_plain_span_blend_bilinear(uint8_t *span, int count, const uint32_t *texels, int width,
                                   int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    for (int i = 0; i < count; i++, span += 3, u += du, v += dv) {
        span_texel_quad q;
        span_bilinear_quad(&q, texels, width, height, u, v);
        uint32_t w[4], f[4];
        weights(q.fx, q.fy, w);
        const uint8_t *t[4] = {(const uint8_t *)q.t[0], (const uint8_t *)q.t[1],
                               (const uint8_t *)q.t[2], (const uint8_t *)q.t[3]};
        filter(t, w, 4, f);
        uint8_t c[4] = {(uint8_t)(f[0] >> 8), (uint8_t)(f[1] >> 8), (uint8_t)(f[2] >> 8),
                        (uint8_t)(f[3] >> 8)};
        blend(span, c, c[3]);
    }
}

void cpu_plain_span_modulate(uint8_t *span, int count, const uint8_t *source, int width, int32_t u,
                             int32_t v, int32_t du)
{
    long row = (long)(v >> 16) * width * 3;
    uint32_t w[4];
    for (int i = 0; i < count; i++, span += 3, u += du) {
        long x = u >> 16;
        const uint8_t *p = source + row + x * 3;
        // The right and lower neighbours are read even where their weight is 0.
        const uint8_t *t[4] = {p, p + 3, p + width * 3 + 3, p + width * 3};
        uint32_t s[3];
        weights((uint32_t)u & 0xffff, (uint32_t)v & 0xffff, w);
        filter(t, w, 3, s);
        for (int c = 0; c < 3; c++) {
            // Dividing by 128 makes source 128 neutral: a pixel of 100 stays 100. Source 255
            // doubles it to 200, while a pixel of 200 would reach 401 and is capped.
            uint32_t m = hi(s[c], span[c] * 257u) / 128;
            span[c] = (uint8_t)(m > 255 ? 255 : m);
        }
    }
}
