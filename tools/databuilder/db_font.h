// Drawing text with the builder's 5 x 7 glyph table into pictures.
#pragma once

#include "tools/databuilder/db_canvas.h"

// Draws one glyph (5 column bytes, bit 0 the top row) with its top-left font
// pixel at (x, y); sx, sy pixels per font pixel, weight the stroke width in
// font pixels.
void db_glyph_draw(db_canvas *c, const uint8_t *g, float x, float y, float sx, float sy,
                   float weight, db_rgba col);
// Draws a line of text from (x, y) (top left); returns its width in pixels.
float db_text_draw(db_canvas *c, const char *text, float x, float y, float sx, float sy,
                   float weight, db_rgba col);
// Width in pixels db_text_draw would take.
float db_text_width(const char *text, float sx);
