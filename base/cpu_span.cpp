// SIMD span routines: one pixel's four channels as four 16-bit words of an
// SSE2 register (multiply-high, saturating add, shift), the same word
// operations the portable routines spell out. Elsewhere they fall back to
// the portable routines.
#include "base/cpu.h"

#include "base/cpu_span_private.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#include <string.h>

// Four bytes widened to words b * 257 in the low 64 bits.
static inline __m128i widen(uint32_t px)
{
    __m128i b = _mm_cvtsi32_si128((int)px);
    return _mm_unpacklo_epi8(b, b);
}

static inline uint32_t load3(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
}

static inline void store3(uint8_t *d, __m128i words)
{
    uint32_t px = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    d[0] = (uint8_t)px, d[1] = (uint8_t)(px >> 8), d[2] = (uint8_t)(px >> 16);
}

// Blends a texel (colour bytes, alpha in the top byte) onto the pixel d.
static inline void blend(uint8_t *d, uint32_t texel)
{
    uint32_t a = texel >> 24;
    if (a == 0)
        return;
    if (a == 255) {
        d[0] = (uint8_t)texel, d[1] = (uint8_t)(texel >> 8), d[2] = (uint8_t)(texel >> 16);
        return;
    }
    __m128i wa = _mm_set1_epi16((short)(a * 257));
    __m128i wr = _mm_set1_epi16((short)((255 - a) * 257));
    __m128i s =
        _mm_adds_epu16(_mm_mulhi_epu16(widen(texel), wa), _mm_mulhi_epu16(widen(load3(d)), wr));
    store3(d, _mm_srli_epi16(s, 8));
}

// Saturated sum of hi(t * 257 * w) over t00, t10, t11, t01, in that order.
static inline __m128i filter(uint32_t t00, uint32_t t10, uint32_t t11, uint32_t t01, uint32_t fx,
                             uint32_t fy)
{
    __m128i one = _mm_set1_epi16(-1);
    __m128i vx = _mm_set1_epi16((short)fx), vy = _mm_set1_epi16((short)fy);
    __m128i ix = _mm_sub_epi16(one, vx), iy = _mm_sub_epi16(one, vy);
    // weights w00 | w10 and w11 | w01 in the low | high four words
    __m128i a = _mm_mulhi_epu16(_mm_unpacklo_epi64(ix, vx), _mm_unpacklo_epi64(iy, iy));
    __m128i b = _mm_mulhi_epu16(_mm_unpacklo_epi64(vx, ix), _mm_unpacklo_epi64(vy, vy));
    __m128i ta = _mm_unpacklo_epi64(widen(t00), widen(t10));
    __m128i tb = _mm_unpacklo_epi64(widen(t11), widen(t01));
    __m128i pa = _mm_mulhi_epu16(ta, a), pb = _mm_mulhi_epu16(tb, b);
    __m128i s = _mm_adds_epu16(pa, _mm_srli_si128(pa, 8));
    s = _mm_adds_epu16(s, pb);
    return _mm_adds_epu16(s, _mm_srli_si128(pb, 8));
}

void cpu_mmx_span_blend_nearest(uint8_t *span, int count, const uint32_t *texels, int width,
                                int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    for (int i = 0; i < count; i++, span += 3, u += du, v += dv) {
        int x = m_clampi(u >> 16, 0, width - 1), y = m_clampi(v >> 16, 0, height - 1);
        uint32_t t;
        memcpy(&t, texels + (long)y * width + x, 4);
        blend(span, t);
    }
}

void cpu_mmx_span_blend_bilinear(uint8_t *span, int count, const uint32_t *texels, int width,
                                 int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    for (int i = 0; i < count; i++, span += 3, u += du, v += dv) {
        span_texel_quad q;
        span_bilinear_quad(&q, texels, width, height, u, v);
        __m128i s = _mm_srli_epi16(filter(*q.t[0], *q.t[1], *q.t[2], *q.t[3], q.fx, q.fy), 8);
        blend(span, (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
    }
}

void cpu_mmx_span_modulate(uint8_t *span, int count, const uint8_t *source, int width, int32_t u,
                           int32_t v, int32_t du)
{
    long row = (long)(v >> 16) * width * 3;
    uint32_t fy = (uint32_t)v & 0xffff;
    for (int i = 0; i < count; i++, span += 3, u += du) {
        const uint8_t *p = source + row + (long)(u >> 16) * 3;
        const uint8_t *q = p + (long)width * 3;
        __m128i s =
            filter(load3(p), load3(p + 3), load3(q + 3), load3(q), (uint32_t)u & 0xffff, fy);
        // hi(s * d * 257) / 128, then limited to 255 by the pack
        __m128i m = _mm_srli_epi16(_mm_mulhi_epu16(s, widen(load3(span))), 7);
        store3(span, m);
    }
}

#else

void cpu_mmx_span_blend_nearest(uint8_t *span, int count, const uint32_t *texels, int width,
                                int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    cpu_plain_span_blend_nearest(span, count, texels, width, height, u, v, du, dv);
}

void cpu_mmx_span_blend_bilinear(uint8_t *span, int count, const uint32_t *texels, int width,
                                 int height, int32_t u, int32_t v, int32_t du, int32_t dv)
{
    cpu_plain_span_blend_bilinear(span, count, texels, width, height, u, v, du, dv);
}

void cpu_mmx_span_modulate(uint8_t *span, int count, const uint8_t *source, int width, int32_t u,
                           int32_t v, int32_t du)
{
    cpu_plain_span_modulate(span, count, source, width, u, v, du);
}

#endif
