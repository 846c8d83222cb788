// Loading font images and scanning their glyph grids.
#include <stdlib.h>
#include <string.h>

#include "base/font.h"
#include "base/stream.h"
#include "base/tex.h"
#include "base/util_alloc.h"
#include "platform/wenk.h"

font font_main;
font font_numbers;
font font_numbers_condensed;

namespace {

struct grid {
    const unsigned char *px;
    int w, h;
    unsigned char sep[4];
    int top, bottom, left, right;
};

int is_sep(const grid *g, int x, int y)
{
    return memcmp(g->px + ((size_t)y * g->w + x) * 4, g->sep, 4) == 0;
}

// The first row at or after y whose column-0 pixel is a separator, else h.
int next_band_row(const grid *g, int y)
{
    for (; y < g->h; y++)
        if (is_sep(g, 0, y))
            return y;
    return g->h;
}

// The first separator at or after x in the band's top row, else w.
int next_cell_column(const grid *g, int x)
{
    for (; x < g->w; x++)
        if (is_sep(g, x, g->top))
            return x;
    return g->w;
}

void band_start(grid *g, int top)
{
    g->top = top;
    g->bottom = next_band_row(g, top + 1);
    g->left = 0;
    g->right = next_cell_column(g, 1);
}

// Separator pixels of every band's top row become transparent white; pixel
// (0, 0), the reference colour, last.
void clear_separators(grid *g, unsigned char *px)
{
    static const unsigned char clear[4] = {255, 255, 255, 0};
    // the band rows are found before any pixel changes
    unsigned char *marks = (unsigned char *)mem_alloc_or_die(g->h);
    for (int y = 0; y < g->h; y++)
        marks[y] = (unsigned char)is_sep(g, 0, y);
    for (int y = 0; y < g->h; y++) {
        if (!marks[y])
            continue;
        for (int x = 0; x < g->w; x++)
            if ((x || y) && is_sep(g, x, y))
                memcpy(px + ((size_t)y * g->w + x) * 4, clear, 4);
    }
    memcpy(px, clear, 4);
    free(marks);
}

} // namespace

int font_load(font *f, const char *name, const char *chars)
{
    memset(f->rectangles, 0, sizeof f->rectangles);
    for (int i = 0; i < 256; i++)
        f->advances[i] = 2.0f / 3.0f;
    f->texture = 0;
    f->pixels = nullptr;
    f->width = f->height = 0;
    mip_pyramid *px;
    int w, h;
    // A font whose image is refused is named by the image's own line; one
    // that is missing gets a line here. Either way its text draws nothing.
    if (!img_load_rgba(name, &px, &w, &h)) {
        stream *s = fs_open(name, "rb");
        if (!s)
            wenk_log("Warning: font '%.900s' is missing\n", name[0] == '@' ? name + 1 : name);
        fs_close(s);
        return 0;
    }
    grid g = {px, w, h, {px[0], px[1], px[2], px[3]}, 0, 0, 0, 0};
    band_start(&g, 0);
    for (const unsigned char *c = (const unsigned char *)chars; *c; c++) {
        if (g.right == w)
            band_start(&g, g.bottom == h ? 0 : g.bottom);
        f->rectangles[*c][0] = (float)g.left / w;
        f->rectangles[*c][1] = (float)g.top / h;
        f->rectangles[*c][2] = (float)g.right / w;
        f->rectangles[*c][3] = (float)g.bottom / h;
        f->advances[*c] = (float)(g.right - g.left) / (float)(g.bottom - g.top);
        g.left = g.right;
        g.right = next_cell_column(&g, g.left + 1);
    }
    f->advances[' '] = f->advances['-'];
    clear_separators(&g, px);
    img_mip_build_rgba(px, w, h);
    f->pixels = px;
    f->width = w;
    f->height = h;
    return 1;
}

int font_load_all(void)
{
    char printable[95];
    for (int i = 0; i < 94; i++)
        printable[i] = (char)('!' + i);
    printable[94] = 0;
    int ok = font_load(&font_main, "@font.png", printable);
    if (ok) {
        font_main.texture =
            tex_create(font_main.pixels, font_main.width, font_main.height, 4, 0, 0);
        free(font_main.pixels);
        font_main.pixels = nullptr;
    }
    font_load(&font_numbers, "@numbers.png", "0123456789");
    font_load(&font_numbers_condensed, "@numbers-condensed.png", "0123456789");
    return ok;
}
