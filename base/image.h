// Image files and mip pyramids.
//
// Every image is read into a mip pyramid: one heap buffer (free it with free())
// holding level 0 (width x height pixels, rows top first, c bytes per pixel:
// R G B or R G B A) followed directly by every halved level down to 1 x 1.
// Level k + 1 is max(1, w/2) x max(1, h/2) for a level of w x h, so odd sizes
// lose their last row or column at each halving. The buffer holds
// c * (S + 1) bytes, S being the pixel count of all levels larger than 1 x 1.
//
// Formats read: PPM "P6"/"P3", PGM "P5"/"P2", the predictive "R6"/"R7" and
// PNG (any colour type, through libpng), whose options text is the values of
// its text chunks followed by its ".info" side file. Formats written: 16-bit
// grey PNG (terrain heights) and 8-bit RGB PNG (screenshots). Names are file
// layer names. No reader allocates more than the bytes left in its file can
// fill: raw pixels must all be there, plain-text samples need two bytes each
// but the last, PNG rows can be at most deflate's largest expansion of what
// is left. Sizes above IMG_MAX_SIDE or IMG_MAX_PIXELS are refused: no texture
// the game can use is that large. Every refused image is logged once, with
// its name and why ("Warning: image 'NAME' refused: WHY").
#pragma once

#include <stddef.h>
#include <stdint.h>

struct stream;

enum {
    IMG_MAX_SIDE = 16384,     // largest accepted width or height: the GL's largest texture
    IMG_MAX_PIXELS = 1 << 26, // largest accepted width x height (an 8192 x 8192 image)
    IMG_MIP_MAX_ALPHA = 1,    // halving option: alpha is the max, not the mean
};

typedef unsigned char mip_pyramid; // a pyramid is a plain byte buffer

// --- pyramid layout ---
// Bytes of a whole pyramid of w x h with c channels.
size_t img_mip_bytes(int w, int h, int channels);
// Pointer to level k of a pyramid and its size; null when k is past 1 x 1.
mip_pyramid *img_mip_level(mip_pyramid *pyr, int w, int h, int channels, int k, int *lw, int *lh);
// Number of levels of a w x h pyramid (1 for 1 x 1).
int img_mip_count(int w, int h);
// 1 when w and h are acceptable image sizes (positive, within the limits).
int img_size_ok(int w, int h);

// --- refusals ---
// Logs "Warning: image 'NAME' refused: WHY" the first time name is refused
// ("!" and "@" in front are dropped).
void img_refused(const char *name, const char *why);
// Forgets which images were logged (tests).
void img_refused_forget(void);
// 1 when w x h is an acceptable size; else 0, refused with the reason.
int img_size_usable(const char *name, int w, int h);
// 1 when the bytes left in s can hold needed bytes of pixel data; else 0,
// refused with the reason.
int img_data_fits(struct stream *s, int64_t needed, const char *name);

// --- halving ---
// Compute the next level of a w x h level right after it (any channel count;
// 4 channels weigh colour by alpha). Options: IMG_MIP_MAX_ALPHA.
void img_mip_halve(mip_pyramid *level, int w, int h, int channels, int options);
// The RGBA case of a level one pixel wide or high: length pixels in a line.
void img_mip_halve_row(mip_pyramid *line, int length, int options);
// Fill every smaller level from level 0 (3 or 4 channels, no options).
void img_mip_build_rgb(mip_pyramid *pyr, int w, int h);
void img_mip_build_rgba(mip_pyramid *pyr, int w, int h);
void img_mip_build(mip_pyramid *pyr, int w, int h, int channels, int options);
// Widen an RGB pyramid to a new RGBA pyramid with alpha 255 (old one kept).
mip_pyramid *img_mip_widen_rgba(const mip_pyramid *rgb, int w, int h);

// --- readers over an open stream (the caller closes it) ---
// Magic token "P3"/"P6" (PPM) or "R6"/"R7" (predictive, alpha dropped) then
// the body as an RGB pyramid. 1 on success, 0 on a bad header or magic.
int img_read_rgb_stream(struct stream *s, mip_pyramid **pixels, int *w, int *h);
// PPM body after the magic "P3" or "P6": an RGB pyramid. 1 or 0.
int img_read_ppm(const char *magic, struct stream *s, mip_pyramid **pixels, int *w, int *h);
// Predictive body after "R6" or "R7" as a pyramid of 3 or 4 channels ("R6"
// read with 4 channels gets alpha 255). 1 or 0.
int img_read_pred(const char *magic, struct stream *s, int channels, mip_pyramid **pixels, int *w,
                  int *h);
// PGM "P5" or "P2" including its magic: w x h grey bytes, no smaller levels. 1 or 0.
int img_read_pgm(struct stream *s, unsigned char **grey, int *w, int *h);

// --- readers by name ---
// PNG with its options text (heap string or null) and all levels built; the
// levels follow "[mip_max_alpha]" and "[mip_custom]" in the options. 1 or 0.
int img_read_png(const char *name, mip_pyramid **pixels, int *w, int *h, int *channels,
                 char **options);
// PNG as 16-bit grey samples in host order, no smaller levels. 1 or 0.
int img_read_png_grey16(const char *name, uint16_t **samples, int *w, int *h);
// RGBA pyramid: PNG first, else the predictive format. 1 or 0.
int img_load_rgba(const char *name, mip_pyramid **pixels, int *w, int *h);

// --- writers (files opened "wb" through the file layer) ---
// 16-bit grey PNG from host-order samples, rows top first. 1 when all written.
int img_write_png_grey16(const char *name, const uint16_t *samples, int w, int h);
// The same image into the open stream s (one file of a larger save); 1 or 0.
int img_write_png_grey16_stream(struct stream *s, const uint16_t *samples, int w, int h);
// 8-bit RGB PNG from rows given bottom row first (frame-buffer order). 1 or 0.
int img_write_png_rgb(const char *name, const unsigned char *pixels, int w, int h);
