// Texel addressing shared by the SIMD and the portable span routines, so both
// read exactly the same texels.
#pragma once

#include <stdint.h>

#include "base/mathlib.h"

// The four texels t00, t10, t11, t01 around a bilinear sample and its
// 16-bit fractions.
struct span_texel_quad {
    const uint32_t *t[4];
    uint32_t fx, fy;
};

// Sample positions sit on texel centres, clamped so that x + 1 and y + 1 stay
// inside the image; an image one texel wide or high reuses its one column or
// row instead of reading past it.
static inline void span_bilinear_quad(span_texel_quad *q, const uint32_t *texels, int width,
                                      int height, int32_t u, int32_t v)
{
    int64_t umax = (int64_t)(width - 1) * 65536 - 1, vmax = (int64_t)(height - 1) * 65536 - 1;
    int64_t uu = (int64_t)u - 32768, vv = (int64_t)v - 32768;
    uu = uu < 0 ? 0 : uu > umax ? (umax < 0 ? 0 : umax) : uu;
    vv = vv < 0 ? 0 : vv > vmax ? (vmax < 0 ? 0 : vmax) : vv;
    int x = (int)(uu >> 16), y = (int)(vv >> 16);
    int x1 = width > 1 ? x + 1 : x, y1 = height > 1 ? y + 1 : y;
    q->fx = (uint32_t)(uu & 0xffff);
    q->fy = (uint32_t)(vv & 0xffff);
    q->t[0] = texels + (int64_t)y * width + x;
    q->t[1] = texels + (int64_t)y * width + x1;
    q->t[2] = texels + (int64_t)y1 * width + x1;
    q->t[3] = texels + (int64_t)y1 * width + x;
}
