// Painting digits into RGBA images (number plates) with the digit fonts.
#include "base/font.h"

namespace {

// Text is measured first, to choose a digit font and centre the text, then copied glyph by glyph,
// unscaled, each pixel blended over the image. Both passes size glyphs with box_of, so measured
// and painted widths agree. A character the font lacks has an all-zero rectangle, so it paints
// nothing and takes no room. Smaller mip levels keep their old contents.
struct glyph_box {
    int left, top, width, height;
};

glyph_box box_of(const font *f, unsigned char c)
{
    const float *r = f->rectangles[c];
    glyph_box b;
    b.left = (int)(r[0] * f->width);
    b.top = (int)(r[1] * f->height);
    b.width = (int)(r[2] * f->width) - b.left;
    b.height = (int)(r[3] * f->height) - b.top;
    return b;
}

void measure(const font *f, const char *text, int *w, int *h)
{
    *w = *h = 0;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        glyph_box b = box_of(f, *c);
        *w += b.width;
        if (b.height > *h)
            *h = b.height;
    }
}

// Expects colour and a in 0..1. Alpha is weighted by itself like the colours, so a source alpha of
// 0.5 over an opaque pixel leaves 191.
void blend_pixel(unsigned char *d, const unsigned char *s, const float colour[3], float a)
{
    float alpha = s[3] / 255.0f * a;
    for (int k = 0; k < 3; k++)
        d[k] = (unsigned char)((s[k] / 255.0f * colour[k] * alpha + d[k] / 255.0f * (1 - alpha)) *
                               255);
    d[3] = (unsigned char)((alpha * alpha + d[3] / 255.0f * (1 - alpha)) * 255);
}

} // namespace

void text_render_to_image(mip_pyramid *image, int w, int h, float r, float g, float b, float a,
                          const char *text)
{
    const font *f = &font_numbers;
    if (!f->pixels)
        return;
    int tw, th;
    measure(f, text, &tw, &th);
    // For w = 100 the limit is 112: a 112-pixel text keeps the normal font, starts at x = -6 and
    // loses its edges to the clipping below.
    if (9 * w / 8 < tw && font_numbers_condensed.pixels) {
        f = &font_numbers_condensed;
        measure(f, text, &tw, &th);
    }
    const float colour[3] = {r, g, b};
    int x = w / 2 - tw / 2, y = h / 2 - th / 2;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        glyph_box gb = box_of(f, *c);
        for (int gy = 0; gy < gb.height; gy++)
            for (int gx = 0; gx < gb.width; gx++) {
                int dx = x + gx, dy = y + gy, sx = gb.left + gx, sy = gb.top + gy;
                if (dx < 0 || dy < 0 || dx >= w || dy >= h || sx < 0 || sy < 0 || sx >= f->width ||
                    sy >= f->height)
                    continue;
                blend_pixel(image + ((size_t)dy * w + dx) * 4,
                            f->pixels + ((size_t)sy * f->width + sx) * 4, colour, a);
            }
        x += gb.width;
    }
}
