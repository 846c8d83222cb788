// A small painter for the builder's pictures: an RGBA float canvas with
// anti-aliased shapes (4 x 4 samples per pixel), value noise, and export to
// the byte layouts the image encoders take. Coordinates are pixels, x to the
// right and y down, pixel (x, y) covering [x, x + 1) x [y, y + 1).
#pragma once

#include "tools/databuilder/db.h"

struct db_rgba {
    float r, g, b, a;
};

struct db_canvas {
    int w, h;
    db_rgba *px; // w * h, rows top first; straight (not premultiplied) alpha
};

// --- lifetime ---
// A canvas of w x h filled with colour c; ends the program without memory.
db_canvas db_canvas_make(int w, int h, db_rgba c);
void db_canvas_free(db_canvas *c);

// --- painting (colour c blended over by its alpha times the coverage) ---
void db_blend(db_canvas *c, int x, int y, db_rgba col, float coverage);
void db_paint_rect(db_canvas *c, float x0, float y0, float x1, float y1, db_rgba col);
void db_paint_circle(db_canvas *c, float cx, float cy, float r, db_rgba col);
void db_paint_ellipse(db_canvas *c, float cx, float cy, float rx, float ry, db_rgba col);
// A stroke of the given width with round ends.
void db_paint_line(db_canvas *c, float x0, float y0, float x1, float y1, float width, db_rgba col);
// A filled polygon of n points (xy pairs), even-odd rule.
void db_paint_polygon(db_canvas *c, const float *xy, int n, db_rgba col);

// --- noise ---
// Smooth value noise in 0..1 with integer lattice; period > 0 wraps the
// lattice every period cells so pictures tile.
float db_noise(float x, float y, uint32_t seed, int period);
// Sum of octaves of db_noise, 0..1; period as for the first octave.
float db_fbm(float x, float y, uint32_t seed, int octaves, int period);
// A well-mixed hash of three integers, for scattering details.
uint32_t db_hash(uint32_t a, uint32_t b, uint32_t c);

// --- colours ---
db_rgba db_rgb(float r, float g, float b);
db_rgba db_mix(db_rgba a, db_rgba b, float t);

// --- export ---
// Bytes of the canvas: 4 per pixel (RGBA) or 3 (RGB, alpha dropped); the
// buffer is malloc'ed, the caller frees it.
uint8_t *db_canvas_bytes(const db_canvas *c, int channels);
// Encodes the canvas into out: PNG with alpha, PNG without, or binary PPM.
int db_canvas_png_rgba(const db_canvas *c, db_buf *out);
int db_canvas_png_rgb(const db_canvas *c, db_buf *out);
int db_canvas_ppm(const db_canvas *c, db_buf *out);
