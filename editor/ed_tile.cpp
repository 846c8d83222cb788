// Tile map painting: the brush paints a plain tile type and refits the
// neighbouring cells with the first transition tile whose corners match.
#include <math.h>
#include <stdlib.h>

#include "base/mathlib.h"
#include "editor/ed.h"
#include "terrain/terrain_deform.h"

// Corner types of a code in mask-bit order 8, 4, 2, 1.
static void corners(tile_code c, int out[4])
{
    // A code carries two types, in bits 16 to 23 and 8 to 15, and its low four bits pick one for
    // each corner. Types 1 and 2 with low bits 3 give corners 1, 1, 2, 2.
    int a = (int)((c >> 16) & 0xff), b = (int)((c >> 8) & 0xff);
    for (int k = 0; k < 4; k++)
        out[k] = (c & (8u >> k)) ? b : a;
}

// Sets the corners chosen by mask to type, keeps the others and looks for a tile with exactly
// those four corners. If none matches, the cell keeps its tile.
void ed_tile_fit_cell(terrain *t, int cx, int cz, int type, int mask)
{
    int s = terrain_tiles_per_side(t);
    // The read is clamped to the map, so a cell beyond the edge is judged by its nearest edge
    // cell; the bounds test further down stops any write for it.
    int cur = t->tile_map[m_clampi(cz, 0, s - 1) * s + m_clampi(cx, 0, s - 1)];
    int want[4], have[4];
    corners(t->tile_codes[cur < t->tile_count ? cur : 0], want);
    int needed = 0;
    for (int k = 0; k < 4; k++)
        if ((mask & (8 >> k)) && want[k] != type) {
            want[k] = type;
            needed = 1;
        }
    if (!needed)
        return;
    // The first match wins, so the order of the tile codes decides between tiles with equal
    // corners.
    for (int i = 0; i < t->tile_count; i++) {
        corners(t->tile_codes[i], have);
        if (have[0] != want[0] || have[1] != want[1] || have[2] != want[2] || have[3] != want[3])
            continue;
        if (cx >= 0 && cz >= 0 && cx < s && cz < s && !t->deformation_locked) {
            t->heights_changed = 1;
            t->tile_map[cz * s + cx] = (uint8_t)i;
        }
        return;
    }
}

// Picks at random among the tiles whose code equals that of type, type itself included.
static int pick_variant(const terrain *t, int type)
{
    int list[TERRAIN_MAX_TILES], n = 0;
    for (int i = 0; i < t->tile_count; i++)
        if (t->tile_codes[i] == t->tile_codes[type])
            list[n++] = i;
    return n < 2 ? type : list[rand() % n];
}

// Neighbour offsets and the masks of their corners touching the cell.
static const int neighbours[8][3] = {
    {-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5}, {1, 0, 10}, {-1, 1, 4}, {0, 1, 12}, {1, 1, 8},
};

void ed_tile_paint(const float p[2], float r)
{
    terrain *t = ed.ter;
    if (!t || !t->tile_map || t->tile_count < 1)
        return;
    float c = t->cell_size;
    int m = t->side - 2;
    int x0 = m_clampi((int)floorf((p[0] - r) / c), 0, m),
        x1 = m_clampi((int)ceilf((p[0] + r) / c), 0, m);
    int z0 = m_clampi((int)floorf((p[1] - r) / c), 0, m),
        z1 = m_clampi((int)ceilf((p[1] + r) / c), 0, m);
    terrain_reshade_rect(t, x0, z0, x1, z1);
    int type = m_clampi((int)ed_widgets[ED_W_TILE].value, 0, t->tile_count - 1);
    int s = terrain_tiles_per_side(t);
    // A map cell spans two height cells, so its middle is an odd grid point: x = 5 is the middle
    // of cell 2. Starting from x0 | 1 and stepping by 2 visits middles only, and the radius test
    // applies to them.
    for (int z = z0 | 1; z < z1; z += 2) {
        for (int x = x0 | 1; x < x1; x += 2) {
            if (hypotf((float)x * c - p[0], (float)z * c - p[1]) > r)
                continue;
            int choice = pick_variant(t, type), cx = x / 2, cz = z / 2;
            if (cx < s && cz < s && !t->deformation_locked) {
                t->heights_changed = 1;
                t->tile_map[cz * s + cx] = (uint8_t)choice;
            }
            // Each neighbour gets type on just the corners it shares with the painted cell. For
            // the one at +1 in x that is mask 10, the bits 8 and 2 on its low-x side.
            for (const int *nb : neighbours)
                ed_tile_fit_cell(t, cx + nb[0], cz + nb[1], type, nb[2]);
        }
    }
}
