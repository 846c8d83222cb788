// The builder's painter: anti-aliased shapes by 4 x 4 supersampling, value
// noise, and export.
#include "tools/databuilder/db_canvas.h"

#include "tools/databuilder/db_image.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// Paints shapes into a float RGBA canvas and turns the result into bytes for the image encoders.
// Each shape gives db_paint_cover a bounding box and an inside test; the share of samples that
// pass goes to db_blend, so later shapes lie over earlier ones. The noise keeps no state: db_fbm
// sums layers of db_noise, which interpolates hashed lattice values, so equal arguments give equal
// results. Colours stay unclamped floats until db_byte rounds them at export.
db_canvas db_canvas_make(int w, int h, db_rgba c)
{
    db_canvas cv = {w, h, (db_rgba *)malloc(sizeof(db_rgba) * (size_t)w * h)};
    if (!cv.px) {
        fprintf(stderr, "databuilder: out of memory\n");
        exit(1);
    }
    for (size_t i = 0; i < (size_t)w * h; i++)
        cv.px[i] = c;
    return cv;
}

void db_canvas_free(db_canvas *c)
{
    free(c->px);
    c->px = 0;
}

db_rgba db_rgb(float r, float g, float b) { return db_rgba{r, g, b, 1}; }

db_rgba db_mix(db_rgba a, db_rgba b, float t)
{
    return db_rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                   a.a + (b.a - a.a) * t};
}

void db_blend(db_canvas *c, int x, int y, db_rgba col, float coverage)
{
    if (x < 0 || y < 0 || x >= c->w || y >= c->h || coverage <= 0)
        return;
    db_rgba *d = &c->px[(size_t)y * c->w + x];
    float a = col.a * (coverage > 1 ? 1 : coverage);
    // Painting alpha 0.5 over alpha 0.5 gives 0.75, in which the new colour weighs 2/3 and the old
    // one 1/3.
    float out_a = a + d->a * (1 - a);
    // With both layers fully transparent there is no colour to weigh, and the division below would
    // be by zero.
    if (out_a <= 0)
        return;
    // straight alpha: colours weighted by their share of the result
    float wd = d->a * (1 - a) / out_a, ws = a / out_a;
    d->r = col.r * ws + d->r * wd;
    d->g = col.g * ws + d->g * wd;
    d->b = col.b * ws + d->b * wd;
    d->a = out_a;
}

// Paints every pixel of a box by the fraction of its 16 samples inside.
template <class F> static void db_paint_cover(db_canvas *c, float x0, float y0, float x1, float y1,
                                              db_rgba col, F inside)
{
    // Rounding outward keeps the partly covered edge pixels in the box; clipping to the canvas
    // then saves testing pixels that db_blend would drop.
    int ix0 = (int)floorf(x0), iy0 = (int)floorf(y0), ix1 = (int)ceilf(x1), iy1 = (int)ceilf(y1);
    if (ix0 < 0)
        ix0 = 0;
    if (iy0 < 0)
        iy0 = 0;
    if (ix1 > c->w)
        ix1 = c->w;
    if (iy1 > c->h)
        iy1 = c->h;
    for (int y = iy0; y < iy1; y++)
        for (int x = ix0; x < ix1; x++) {
            int n = 0;
            // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis. A rectangle starting
            // at x = 0.5 catches the last two columns of pixel 0, 8 of 16 samples, for a coverage
            // of 0.5.
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    n += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            if (n)
                db_blend(c, x, y, col, n / 16.0f);
        }
}

void db_paint_rect(db_canvas *c, float x0, float y0, float x1, float y1, db_rgba col)
{
    db_paint_cover(c, x0, y0, x1, y1, col,
                   [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void db_paint_ellipse(db_canvas *c, float cx, float cy, float rx, float ry, db_rgba col)
{
    if (rx <= 0 || ry <= 0)
        return;
    db_paint_cover(c, cx - rx, cy - ry, cx + rx, cy + ry, col, [=](float x, float y) {
        float u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1;
    });
}

void db_paint_circle(db_canvas *c, float cx, float cy, float r, db_rgba col)
{
    db_paint_ellipse(c, cx, cy, r, r, col);
}

void db_paint_line(db_canvas *c, float x0, float y0, float x1, float y1, float width, db_rgba col)
{
    float r = width / 2, dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
    db_paint_cover(c, fminf(x0, x1) - r, fminf(y0, y1) - r, fmaxf(x0, x1) + r, fmaxf(y0, y1) + r,
                   col, [=](float x, float y) {
                       // t is the sample's projection onto the segment, 0 at the start and 1 at
                       // the end. A zero-length line keeps t at 0 and comes out as a dot.
                       float t = l2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / l2 : 0;
                       // Clamping measures samples beyond an end from that end point, which makes
                       // the round caps.
                       t = t < 0 ? 0 : (t > 1 ? 1 : t);
                       float ex = x - (x0 + dx * t), ey = y - (y0 + dy * t);
                       return ex * ex + ey * ey <= r * r;
                   });
}

void db_paint_polygon(db_canvas *c, const float *xy, int n, db_rgba col)
{
    if (n < 3)
        return;
    float x0 = xy[0], y0 = xy[1], x1 = xy[0], y1 = xy[1];
    for (int i = 1; i < n; i++) {
        x0 = fminf(x0, xy[2 * i]), x1 = fmaxf(x1, xy[2 * i]);
        y0 = fminf(y0, xy[2 * i + 1]), y1 = fmaxf(y1, xy[2 * i + 1]);
    }
    db_paint_cover(c, x0, y0, x1, y1, col, [=](float x, float y) {
        int in = 0;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // An edge counts only if its ends lie on different sides of y, so a horizontal edge
            // never reaches the division. The one-sided comparison also keeps a corner shared by
            // two edges from being counted twice.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    });
}

uint32_t db_hash(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h =
        a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    // Multiplication carries bits only upward, so the shifts feed the high bits back into the low
    // ones, which callers may mask out.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

static float db_lattice(int x, int y, uint32_t seed, int period)
{
    if (period > 0) {
        // The second remainder brings negative cells into range: with period 4, x = -1 gives -1,
        // then 3.
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
    }
    // 24 bits fit a float exactly, so the result spans 0 to 1 with both ends included.
    return (db_hash((uint32_t)x, (uint32_t)y, seed) & 0xFFFFFF) / 16777215.0f;
}

float db_noise(float x, float y, uint32_t seed, int period)
{
    int ix = (int)floorf(x), iy = (int)floorf(y);
    float u = x - ix, v = y - iy;
    // The eased weights have zero slope at both ends of a cell, so no creases show along the
    // lattice lines.
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    float a = db_lattice(ix, iy, seed, period), b = db_lattice(ix + 1, iy, seed, period);
    float c = db_lattice(ix, iy + 1, seed, period), d = db_lattice(ix + 1, iy + 1, seed, period);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

float db_fbm(float x, float y, uint32_t seed, int octaves, int period)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += db_noise(x, y, seed + (uint32_t)o * 101u, period) * amp;
        norm += amp;
        x *= 2, y *= 2, amp *= 0.5f;
        // The lattice cells halve in size with each octave, so twice as many must pass before
        // wrapping for all octaves to tile over the same span.
        if (period > 0)
            period *= 2;
    }
    // Dividing by the summed weights, 0.875 for three octaves, brings the result back to 0..1;
    // octaves must be at least 1.
    return sum / norm;
}

static uint8_t db_byte(float v)
{
    // Adding a half makes the cast round to nearest: 0.5 becomes 128. The clamp must come before
    // the cast, since 1.0 gives 255.5 and painted colours may lie outside 0..1.
    v = v * 255 + 0.5f;
    return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

uint8_t *db_canvas_bytes(const db_canvas *c, int channels)
{
    uint8_t *b = (uint8_t *)malloc((size_t)c->w * c->h * channels);
    if (!b) {
        fprintf(stderr, "databuilder: out of memory\n");
        exit(1);
    }
    for (size_t i = 0; i < (size_t)c->w * c->h; i++) {
        const db_rgba *p = &c->px[i];
        b[i * channels + 0] = db_byte(p->r);
        b[i * channels + 1] = db_byte(p->g);
        b[i * channels + 2] = db_byte(p->b);
        if (channels == 4)
            b[i * 4 + 3] = db_byte(p->a);
    }
    return b;
}

int db_canvas_png_rgba(const db_canvas *c, db_buf *out)
{
    uint8_t *b = db_canvas_bytes(c, 4);
    int ok = db_png_rgba(out, b, c->w, c->h);
    free(b);
    return ok;
}

int db_canvas_png_rgb(const db_canvas *c, db_buf *out)
{
    uint8_t *b = db_canvas_bytes(c, 3);
    int ok = db_png_rgb(out, b, c->w, c->h);
    free(b);
    return ok;
}

int db_canvas_ppm(const db_canvas *c, db_buf *out)
{
    uint8_t *b = db_canvas_bytes(c, 3);
    int ok = db_ppm(out, b, c->w, c->h);
    free(b);
    return ok;
}
