// PPM, PGM and the predictive "R6"/"R7" format.
//
// Headers are decimal numbers, each after any white space and "#" comment
// lines; exactly one separator byte follows the last header number, then the
// samples. Raw samples come straight from the stream and must all be there:
// an image whose file ends before its pixels is refused before anything is
// allocated for it. Plain-text ("P3"/"P2") samples may have comments before
// each; one that does not parse counts as 0, but every sample takes at least
// a digit and a separator, which bounds the size a file can claim. A maxval
// other than 255 rescales every sample to 0..255; one above 255 is refused.
//
// Predictive pixels are residuals: value = (prediction + residual) mod 256
// per channel, the prediction being 0 for the first pixel, the left pixel on
// the first row, the pixel above on the first column, and otherwise
// above + left - above-left clamped to 0..255.
#include "base/image.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/scan.h"
#include "base/stream.h"
#include "base/util_alloc.h"

// Reads one header number. With keep_next the byte after the digits stays
// for the next read (pushed back); without it that byte is the separator and
// is consumed. 1, or 0 for no digits, a sign, or a value above 2^30.
static int header_int(stream *s, int *out, int keep_next)
{
    int c = fs_getc(s);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            c = fs_getc(s);
        if (c != '#')
            break;
        while (c != '\n' && c != -1)
            c = fs_getc(s);
    }
    if (c < '0' || c > '9')
        return 0;
    long v = 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (v > (1L << 30))
            return 0;
        c = fs_getc(s);
    }
    if (keep_next && c != -1)
        s->pushed_back = c; // looked at, not consumed: position already counts it
    *out = (int)v;
    return 1;
}

static unsigned char scale_sample(int v, int maxval)
{
    // A plain sample can be any number: above maxval it is full scale, which
    // also keeps v * 255 within range.
    if (v < 0)
        v = 0;
    if (v > maxval)
        v = maxval;
    return (unsigned char)(maxval == 255 ? v : v * 255 / maxval);
}

// Width, height and maxval of a PPM or PGM; the separator byte after maxval
// is consumed. Sizes must fit the limits, maxval be 1..255 and the file hold
// samples for every pixel (channels each); otherwise the image is refused.
static int pnm_header(stream *s, int channels, int plain, int *w, int *h, int *maxval)
{
    if (!header_int(s, w, 1) || !header_int(s, h, 1) || !header_int(s, maxval, 0)) {
        img_refused(s->name, "its header does not read as width, height and maxval");
        return 0;
    }
    if (!img_size_usable(s->name, *w, *h))
        return 0;
    if (*maxval < 1 || *maxval > 255) {
        char why[64];
        snprintf(why, sizeof why, "its maxval %d is not 1 to 255", *maxval);
        img_refused(s->name, why);
        return 0;
    }
    int64_t n = (int64_t)*w * *h * channels;
    return img_data_fits(s, plain ? 2 * n - 1 : n, s->name);
}

// n samples into out: raw bytes or plain-text numbers, scaled by maxval.
static void pnm_samples(stream *s, unsigned char *out, size_t n, int plain, int maxval)
{
    if (!plain) {
        fs_read(s, out, (int)n);
        if (maxval != 255)
            for (size_t i = 0; i < n; i++)
                out[i] = scale_sample(out[i], maxval);
        return;
    }
    for (size_t i = 0; i < n; i++) {
        int v = 0;
        if (!header_int(s, &v, 1))
            v = 0;
        out[i] = scale_sample(v, maxval);
    }
}

int img_read_ppm(const char *magic, stream *s, mip_pyramid **pixels, int *w, int *h)
{
    int plain = strcmp(magic, "P3") == 0;
    if (!plain && strcmp(magic, "P6") != 0)
        return 0;
    int maxval;
    if (!pnm_header(s, 3, plain, w, h, &maxval))
        return 0;
    size_t bytes = img_mip_bytes(*w, *h, 3);
    mip_pyramid *pyr = (mip_pyramid *)mem_alloc_or_die(bytes);
    memset(pyr, 0, bytes);
    pnm_samples(s, pyr, (size_t)*w * *h * 3, plain, maxval);
    img_mip_build_rgb(pyr, *w, *h);
    *pixels = pyr;
    return 1;
}

int img_read_pgm(stream *s, unsigned char **grey, int *w, int *h)
{
    char magic[16];
    if (fs_scanf(s, "%15s", magic) != 1)
        return 0;
    int plain = strcmp(magic, "P2") == 0;
    if (!plain && strcmp(magic, "P5") != 0)
        return 0;
    int maxval;
    if (!pnm_header(s, 1, plain, w, h, &maxval))
        return 0;
    size_t n = (size_t)*w * *h;
    unsigned char *out = (unsigned char *)mem_alloc_or_die(n);
    memset(out, 0, n);
    pnm_samples(s, out, n, plain, maxval);
    *grey = out;
    return 1;
}

static int predict(const unsigned char *p, int x, int y, size_t row, int oc)
{
    if (x == 0 && y == 0)
        return 0;
    if (y == 0)
        return p[-oc];
    if (x == 0)
        return p[-(long)row];
    int v = p[-oc] + p[-(long)row] - p[-(long)row - oc];
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

int img_read_pred(const char *magic, stream *s, int channels, mip_pyramid **pixels, int *w, int *h)
{
    int fc = strcmp(magic, "R7") == 0 ? 4 : strcmp(magic, "R6") == 0 ? 3 : 0;
    if (!fc || (channels != 3 && channels != 4))
        return 0;
    if (!header_int(s, w, 1) || !header_int(s, h, 0)) {
        img_refused(s->name, "its header does not read as width and height");
        return 0;
    }
    if (!img_size_usable(s->name, *w, *h) || !img_data_fits(s, (int64_t)*w * *h * fc, s->name))
        return 0;
    int oc = channels;
    size_t row = (size_t)*w * oc;
    mip_pyramid *pyr = (mip_pyramid *)mem_alloc_or_die(img_mip_bytes(*w, *h, oc));
    unsigned char *res = (unsigned char *)mem_alloc_or_die((size_t)*w * fc);
    for (int y = 0; y < *h; y++) {
        int got = fs_read(s, res, *w * fc);
        if (got < *w * fc)
            memset(res + (got > 0 ? got : 0), 0, (size_t)(*w * fc - (got > 0 ? got : 0)));
        for (int x = 0; x < *w; x++) {
            unsigned char *p = pyr + y * row + (size_t)x * oc;
            for (int c = 0; c < oc; c++)
                p[c] =
                    c < fc ? (unsigned char)(predict(p + c, x, y, row, oc) + res[x * fc + c]) : 255;
        }
    }
    free(res);
    img_mip_build(pyr, *w, *h, oc, 0);
    *pixels = pyr;
    return 1;
}

int img_read_rgb_stream(stream *s, mip_pyramid **pixels, int *w, int *h)
{
    char magic[16];
    if (fs_scanf(s, "%15s", magic) != 1)
        return 0;
    if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0)
        return img_read_ppm(magic, s, pixels, w, h);
    if (strcmp(magic, "R6") == 0 || strcmp(magic, "R7") == 0)
        return img_read_pred(magic, s, 3, pixels, w, h);
    return 0;
}
