// Mip pyramid layout and the halving filters (integer arithmetic only).
#include "base/image.h"

#include "base/util_alloc.h"

#include <stdlib.h>
#include <string.h>

// The sides are checked first, so zero, negative and oversized values are refused before any
// product is formed.
int img_size_ok(int w, int h)
{
    if (w < 1 || h < 1 || w > IMG_MAX_SIDE || h > IMG_MAX_SIDE)
        return 0;
    // The product is taken in 64 bits so that it can't overflow before the comparison.
    return (int64_t)w * h <= IMG_MAX_PIXELS;
}

// Bytes of all levels stored back to back, largest first. Halving rounds down but stops at 1: 5x3
// gives 15 + 2 + 1 = 18 pixels, so 54 bytes for RGB.
size_t img_mip_bytes(int w, int h, int channels)
{
    size_t s = 0;
    while (w > 1 || h > 1) {
        s += (size_t)w * h;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
    // The loop ends on reaching 1x1 without counting it; the + 1 is that last level.
    return (s + 1) * channels;
}

int img_mip_count(int w, int h)
{
    int n = 1;
    while (w > 1 || h > 1) {
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
        n++;
    }
    return n;
}

// Walks the same halving as img_mip_bytes, so the two must stay in step. The result points into
// pyr, and is null when k lies past the 1x1 level; lw and lh may be null.
mip_pyramid *img_mip_level(mip_pyramid *pyr, int w, int h, int channels, int k, int *lw, int *lh)
{
    for (int i = 0; i < k; i++) {
        if (w == 1 && h == 1)
            return nullptr;
        pyr += (size_t)w * h * channels;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
    if (lw)
        *lw = w;
    if (lh)
        *lh = h;
    return pyr;
}

// One output pixel from n (2 or 4) input pixels. Colour is weighted by alpha
// for RGBA so fully transparent texels do not darken their neighbours.
static void halve_pixel(unsigned char *out, const unsigned char *const *in, int n, int channels,
                        int options)
{
    int shift = n == 4 ? 2 : 1;
    if (channels != 4) {
        for (int c = 0; c < channels; c++) {
            int sum = 0;
            for (int i = 0; i < n; i++)
                sum += in[i][c];
            out[c] = (unsigned char)(sum >> shift);
        }
        return;
    }
    int t = 0, amax = 0;
    for (int i = 0; i < n; i++) {
        t += in[i][3];
        if (in[i][3] > amax)
            amax = in[i][3];
    }
    // With t == 0 the plain average also avoids a division by zero. Otherwise colours 200 at alpha
    // 255 and 0 at alpha 0 give 51000 / 255 = 200, not 100.
    int plain = t == 0 || t == 255 * n;
    for (int c = 0; c < 3; c++) {
        int sum = 0;
        for (int i = 0; i < n; i++)
            sum += plain ? in[i][c] : in[i][c] * in[i][3];
        out[c] = (unsigned char)(plain ? sum >> shift : sum / t);
    }
    // Alphas 255, 0, 0, 0 give 255 with the option, 63 without.
    out[3] = (unsigned char)((options & IMG_MIP_MAX_ALPHA) ? amax : t >> shift);
}

// Writes n / 2 pixels directly after the n read; an odd last pixel is dropped.
static void halve_line(mip_pyramid *line, int n, int channels, int options)
{
    unsigned char *out = line + (size_t)n * channels;
    for (int i = 0; i < n / 2; i++) {
        const unsigned char *in[2] = {line + (size_t)(2 * i) * channels,
                                      line + (size_t)(2 * i + 1) * channels};
        halve_pixel(out + (size_t)i * channels, in, 2, channels, options);
    }
}

void img_mip_halve_row(mip_pyramid *line, int length, int options)
{
    halve_line(line, length, 4, options);
}

void img_mip_halve(mip_pyramid *level, int w, int h, int channels, int options)
{
    // A one-pixel-wide column is contiguous in memory just like a row, so both take the pairwise
    // path.
    if (w == 1 || h == 1) {
        halve_line(level, w * h, channels, options);
        return;
    }
    unsigned char *out = level + (size_t)w * h * channels;
    // Rounding down leaves an odd last column or row out of the averages.
    int ow = w / 2, oh = h / 2;
    for (int y = 0; y < oh; y++) {
        for (int x = 0; x < ow; x++) {
            const unsigned char *r0 = level + ((size_t)(2 * y) * w + 2 * x) * channels;
            const unsigned char *r1 = r0 + (size_t)w * channels;
            const unsigned char *in[4] = {r0, r0 + channels, r1, r1 + channels};
            halve_pixel(out + ((size_t)y * ow + x) * channels, in, 4, channels, options);
        }
    }
}

// Level 0 must be filled and the buffer hold img_mip_bytes; each pass reads the level the previous
// one wrote.
void img_mip_build(mip_pyramid *pyr, int w, int h, int channels, int options)
{
    while (w > 1 || h > 1) {
        img_mip_halve(pyr, w, h, channels, options);
        pyr += (size_t)w * h * channels;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
}

void img_mip_build_rgb(mip_pyramid *pyr, int w, int h) { img_mip_build(pyr, w, h, 3, 0); }

void img_mip_build_rgba(mip_pyramid *pyr, int w, int h) { img_mip_build(pyr, w, h, 4, 0); }

mip_pyramid *img_mip_widen_rgba(const mip_pyramid *rgb, int w, int h)
{
    // Counts the pixels of every level, so the smaller ones are widened too and need no
    // rebuilding.
    size_t n = img_mip_bytes(w, h, 3) / 3;
    mip_pyramid *out = (mip_pyramid *)mem_alloc_or_die(n * 4);
    for (size_t i = 0; i < n; i++) {
        out[4 * i] = rgb[3 * i];
        out[4 * i + 1] = rgb[3 * i + 1];
        out[4 * i + 2] = rgb[3 * i + 2];
        out[4 * i + 3] = 255;
    }
    return out;
}
