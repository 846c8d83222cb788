// Encoding generated images into the data formats the game reads: PNG (RGB,
// RGBA) and binary PPM and PGM.
#pragma once

#include "tools/databuilder/db.h"

// Each appends the encoded image to out; 1 on success, 0 on failure.
int db_png_rgba(db_buf *out, const uint8_t *px, int w, int h);
int db_png_rgb(db_buf *out, const uint8_t *px, int w, int h);
int db_ppm(db_buf *out, const uint8_t *rgb, int w, int h);
int db_pgm(db_buf *out, const uint8_t *grey, int w, int h);
