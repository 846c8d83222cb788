// CPU feature test and the pixel span routines of the ground compositor.
//
// A span is a row of count destination pixels of 3 bytes. Texel images are
// width x height 32-bit texels, row-major, four bytes in memory: three colour
// bytes in the destination's order, then alpha. Source images of the
// modulating routine are 3 bytes per pixel. Coordinates are 16.16 fixed point
// (texel units x 65536) stepped once per destination pixel.
//
// All arithmetic is unsigned 16-bit per channel: a byte b widens to b * 257,
// hi(p * q) is the top 16 bits of the 32-bit product and sums saturate at
// 65535. The cpu_mmx_ routines do this with SIMD words on x86-64; the
// cpu_plain_ routines do the same in portable C and give identical bytes, so
// either may serve (the game uses the plain ones with "--nommx" or without
// MMX).
#pragma once

#include <stdint.h>

// 1 once cpu_detect_mmx found MMX; the game shell clears it for "--nommx".
extern int cpu_mmx;

// Runs the processor identification query (leaf 1) and sets cpu_mmx when
// bit 23 of EDX is set; returns the flag (0 on processors without the query).
int cpu_detect_mmx(void);

// Blend texel (u, v) (16.16, clamped into the image) onto each pixel.
void cpu_mmx_span_blend_nearest(uint8_t *span, int count, const uint32_t *texels, int width,
                                int height, int32_t u, int32_t v, int32_t du, int32_t dv);
// Blend the bilinear filter of the four texels around (u, v) onto each pixel.
void cpu_mmx_span_blend_bilinear(uint8_t *span, int count, const uint32_t *texels, int width,
                                 int height, int32_t u, int32_t v, int32_t du, int32_t dv);
// Modulate each pixel by the bilinear filter of the 3-byte source on row
// v / 65536; no clamping: the caller keeps x + 1 and y + 1 inside the source.
void cpu_mmx_span_modulate(uint8_t *span, int count, const uint8_t *source, int width, int32_t u,
                           int32_t v, int32_t du);

// The same three routines in portable C, byte for byte equal.
void cpu_plain_span_blend_nearest(uint8_t *span, int count, const uint32_t *texels, int width,
                                  int height, int32_t u, int32_t v, int32_t du, int32_t dv);
void cpu_plain_span_blend_bilinear(uint8_t *span, int count, const uint32_t *texels, int width,
                                   int height, int32_t u, int32_t v, int32_t du, int32_t dv);
void cpu_plain_span_modulate(uint8_t *span, int count, const uint8_t *source, int width, int32_t u,
                             int32_t v, int32_t du);
