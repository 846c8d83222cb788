// Bitmap fonts and text drawing.
//
// All on-screen text comes from one font image, "@font.png", drawn as
// textured quads one line height tall in the current transformation (callers
// scale and place it); x runs right and y up from (0, 0), a line feed moves
// one line down. Two digit fonts, "@numbers.png" and "@numbers-condensed.png",
// stay in memory as images for painting number plates.
//
// A font image carries its own glyph grid: the colour of pixel (0, 0) is the
// separator. Column 0 has separator pixels at the top row of every band of
// cells; within a band its top row has separator pixels at the left edge of
// every cell. Cells go to the font's characters in reading order, band after
// band, wrapping to the first band. A glyph's advance (in line heights) is
// its cell's width over its height; characters not in the font advance 2/3.
#pragma once

#include <stdint.h>

#include "base/image.h"

enum {
    FONT_MAX_GLYPHS = 4096, // most quads text_layout reports
};

struct font {
    uint32_t texture;         // main font only; 0 until loaded
    mip_pyramid *pixels;      // RGBA pyramid kept for the digit fonts, or null
    int32_t width, height;    // image size in pixels
    float rectangles[256][4]; // per code: left, top, right, bottom texture coordinates
    float advances[256];      // per code: advance in line heights
};

// One laid-out character: its quad from (x, y) to (x + advance, y + 1).
struct text_glyph {
    float x, y, advance;
    unsigned char code;
};

extern font font_main;
extern font font_numbers;
extern font font_numbers_condensed;

// --- loading ---
// Loads the three fonts; the main font becomes a clamped texture and frees
// its pixels. 1 when the main font loaded.
int font_load_all(void);
// Loads one font image and scans its grid for the characters of chars; 1, or
// 0 when the image cannot be read (the font then stays empty: default advances).
int font_load(font *f, const char *name, const char *chars);

// --- layout ---
// Advance width in line heights of the text's last line (main font).
float text_width(const char *text);
// The quads of every drawn character (blanks, tabs and line breaks take
// room but draw nothing), at most max; the number of quads laid out.
int text_layout(const char *text, text_glyph *out, int max);

// --- drawing (GL context current; nothing without the main font) ---
// Draws with the main font at the origin in colour r, g, b, a (0..1).
void text_draw(float r, float g, float b, float a, const char *text);
// text_draw in opaque white.
void text_draw_white(const char *text);
// Shadow (black, half the alpha, shifted by (1/16, -1/16)), then the text.
void text_draw_shadowed(float r, float g, float b, float a, const char *text);
// White text with a shadow of alpha 0.5.
void text_draw_shadowed_white(const char *text);
// Centred between left and right, by the width of the last line.
void text_draw_centred(float r, float g, float b, float a, float left, float right,
                       const char *text);
// Centred, with the shadow.
void text_draw_centred_shadowed(float r, float g, float b, float a, float left, float right,
                                const char *text);
// Ending at right, by the width of the last line, with shadow.
void text_draw_right_shadowed(float r, float g, float b, float a, float right, const char *text);

// --- painting into images ---
// Paints the digits of text centred into level 0 of a w x h RGBA image with
// the digit font (the condensed one when it does not fit 9/8 of the width).
void text_render_to_image(mip_pyramid *image, int w, int h, float r, float g, float b, float a,
                          const char *text);
