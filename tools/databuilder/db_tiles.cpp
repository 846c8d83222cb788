// Ground tile types and their textures: "tileinfo" rows and the tile images.
// Tile images repeat seamlessly over their visible inner 7/8 (the ground
// compositor never shows the outer 1/16 on each side), so neighbouring cells
// of the same type join without a seam; transitions blend dirt into grass
// along an edge that meets its neighbours at the cell borders.
#include "tools/databuilder/db_tiles.h"

#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_files.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

static const int DB_TILE_PERIOD = DB_TILE_SIZE * 7 / 8; // visible span in pixels

void db_tile_name(int i, char *out, int size)
{
    static const char *plain[4] = {"dirt.png", "grass.png", "dirt-alt1.png", "grass-alt1.png"};
    if (i < 4) {
        snprintf(out, (size_t)size, "%s", plain[i]);
        return;
    }
    int m = i - DB_TILE_FIRST_TRANSITION + 1;
    snprintf(out, (size_t)size, "dirt-grass-%d%d%d%d.png", (m >> 3) & 1, (m >> 2) & 1, (m >> 1) & 1,
             m & 1);
}

int db_tile_for_mask(int mask, int variant)
{
    if (mask == 0)
        return variant ? DB_TILE_DIRT_ALT : DB_TILE_DIRT;
    if (mask == 15)
        return variant ? DB_TILE_GRASS_ALT : DB_TILE_GRASS;
    return DB_TILE_FIRST_TRANSITION + mask - 1;
}

// Texture coordinate of pixel p wrapped onto the visible period, so noise
// lattices laid over it tile.
static float db_tile_coord(int p) { return (float)(p - DB_TILE_SIZE / 16); }

static db_rgba db_dirt_texel(int x, int y, uint32_t seed)
{
    float u = db_tile_coord(x), v = db_tile_coord(y);
    float n = db_fbm(u / 14.0f, v / 14.0f, seed, 4, DB_TILE_PERIOD / 14);
    float fine = db_noise(u / 2.0f, v / 2.0f, seed + 7, DB_TILE_PERIOD / 2);
    db_rgba c = db_mix(db_rgb(0.36f, 0.25f, 0.15f), db_rgb(0.55f, 0.41f, 0.27f), n);
    c = db_mix(c, db_rgb(0.3f, 0.21f, 0.13f), fine > 0.8f ? 0.5f : 0); // clods
    return c;
}

static db_rgba db_grass_texel(int x, int y, uint32_t seed)
{
    float u = db_tile_coord(x), v = db_tile_coord(y);
    float n = db_fbm(u / 16.0f, v / 16.0f, seed, 4, DB_TILE_PERIOD / 16);
    float blade = db_noise(u / 2.0f, v / 2.0f, seed + 3, DB_TILE_PERIOD / 2);
    db_rgba c = db_mix(db_rgb(0.2f, 0.34f, 0.11f), db_rgb(0.36f, 0.5f, 0.18f), n);
    return db_mix(c, db_rgb(0.46f, 0.58f, 0.26f), blade > 0.75f ? 0.6f : 0);
}

// Pixel of tile type i. A transition's grass share is the bilinear blend of
// its corner values plus a wobble that vanishes at the cell border.
static db_rgba db_tile_texel(int i, int x, int y)
{
    switch (i) {
    case DB_TILE_DIRT: return db_dirt_texel(x, y, 11);
    case DB_TILE_GRASS: return db_grass_texel(x, y, 21);
    case DB_TILE_DIRT_ALT: return db_dirt_texel(x, y, 12);
    case DB_TILE_GRASS_ALT: return db_grass_texel(x, y, 22);
    }
    int m = i - DB_TILE_FIRST_TRANSITION + 1;
    float u = (db_tile_coord(x) + 0.5f) / DB_TILE_PERIOD,
          v = (db_tile_coord(y) + 0.5f) / DB_TILE_PERIOD;
    float cu = u < 0 ? 0 : (u > 1 ? 1 : u), cv = v < 0 ? 0 : (v > 1 ? 1 : v);
    float c00 = (m >> 3) & 1, c10 = (m >> 2) & 1, c01 = (m >> 1) & 1, c11 = m & 1;
    float g = c00 * (1 - cu) * (1 - cv) + c10 * cu * (1 - cv) + c01 * (1 - cu) * cv + c11 * cu * cv;
    float window = sinf(3.14159265f * cu) * sinf(3.14159265f * cv);
    g += (db_fbm(u * 5, v * 5, 31u + (uint32_t)m, 3, 0) - 0.5f) * 0.7f * window;
    float t = (g - 0.42f) / 0.16f;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return db_mix(db_dirt_texel(x, y, 11), db_grass_texel(x, y, 21), t);
}

int db_make_tile_png(db_buf *out, int i)
{
    db_canvas c = db_canvas_make(DB_TILE_SIZE, DB_TILE_SIZE, db_rgb(0, 0, 0));
    for (int y = 0; y < DB_TILE_SIZE; y++)
        for (int x = 0; x < DB_TILE_SIZE; x++)
            c.px[y * DB_TILE_SIZE + x] = db_tile_texel(i, x, y);
    int ok = db_canvas_png_rgb(&c, out);
    db_canvas_free(&c);
    return ok;
}

// Friction falls as the wheel slips; grass grips less and rolls heavier.
int db_make_tileinfo(db_buf *out, int)
{
    for (int i = 0; i < DB_TILE_COUNT; i++) {
        char name[64];
        db_tile_name(i, name, sizeof name);
        int grass = i == DB_TILE_GRASS || i == DB_TILE_GRASS_ALT;
        int mask = i >= DB_TILE_FIRST_TRANSITION ? i - DB_TILE_FIRST_TRANSITION + 1 : 0;
        if (mask) { // transitions grip by their share of grass
            int n = ((mask >> 3) & 1) + ((mask >> 2) & 1) + ((mask >> 1) & 1) + (mask & 1);
            grass = n >= 2;
        }
        db_buf_printf(out, "texture @%s\n", name);
        if (grass) {
            db_buf_printf(out, "friction 0.95 1\nfriction 0.8 12\nfriction 0.6 40\n");
            db_buf_printf(out, "roll_resist 6 18 1\n");
            db_buf_printf(out, "roost count=6 dig=0.4 size=0.2 r=96 g=112 b=56 fade_a=-300\n");
        } else {
            db_buf_printf(out, "friction 1.15 1\nfriction 1.0 12\nfriction 0.8 40\n");
            db_buf_printf(out, "roll_resist 5 15 1\n");
            db_buf_printf(out, "roost count=10 dig=1 r=150 g=116 b=82 fade_a=-256\n");
        }
        db_buf_printf(out, "addtile\n\n");
    }
    return 1;
}
