// Which ground textures a change of shading or decals must rebuild.
#include <GL/gl.h>

#include "base/image.h"
#include "base/mathlib.h"
#include "terrain/terrain.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_gl.h"
#include "terrain/terrain_internal.h"
#include "terrain/terrain_lod.h"

namespace {

void set_bit(uint8_t *bits, int i) { bits[i >> 3] |= (uint8_t)(1 << (i & 7)); }

// First of the four consecutive units, each 2^(r+1) cells long, that surround the cell. With r = 2
// and cell 100, (100 - 4) >> 3 is 12, less one gives 11, so the window spans cells 88 to 120. With
// fewer than four units the start stays 0.
int window_start(int cell, int r, int units)
{
    int hi = units - 4 < 0 ? 0 : units - 4;
    return m_clampi(((cell - (1 << r)) >> (r + 1)) - 1, 0, hi);
}

} // namespace

void ground_ring_window(const terrain *t, int r, int cell_x, int cell_z, int out[2])
{
    // The test keeps the shift count from going negative; zero units put the window at 0.
    int units = t->levels >= r ? 1 << (t->levels - r) : 0;
    out[0] = window_start(cell_x, r, units);
    out[1] = window_start(cell_z, r, units);
}

// Flags the 128-cell blocks and the ring units around the camera that the rectangle meets; both
// corners are inclusive.
void ground_flag_cells(terrain *t, int x0, int z0, int x1, int z1)
{
    int b = terrain_block_count(t);
    if (t->block_dirty && b > 0)
        for (int z = m_clampi(z0 >> 7, 0, b - 1); z <= m_clampi(z1 >> 7, 0, b - 1); z++)
            for (int x = m_clampi(x0 >> 7, 0, b - 1); x <= m_clampi(x1 >> 7, 0, b - 1); x++)
                set_bit(t->block_dirty, z * b + x);
    int r0 = terrain_first_ring_level < 0 ? 0 : terrain_first_ring_level;
    for (int r = r0; r < TERRAIN_RING_LEVELS; r++) {
        int win[2];
        ground_ring_window(t, r, t->camera_cell[0], t->camera_cell[1], win);
        int span = 1 << (r + 1);
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++) {
                int ax = (win[0] + i) * span, az = (win[1] + j) * span;
                // Touching edges count, so a change on a shared border flags the units on both
                // sides. A nonzero stamp is kept, so later changes do not replace the frame of the
                // first one.
                if (ax <= x1 && ax + span >= x0 && az <= z1 && az + span >= z0 &&
                    t->ring_dirty[r][j][i] == 0)
                    t->ring_dirty[r][j][i] = t->frame_counter;
            }
    }
}

// In render mode 1 the blocks and rings are flagged at once. Otherwise only low-detail textures
// are marked, 448 cells to a side, and refresh_one flags the blocks and rings when it rebuilds
// each one.
void ground_set_dirty_rect(terrain *t, int x0, int z0, int x1, int z1)
{
    if (t->render_mode == 1) {
        ground_flag_cells(t, x0, z0, x1, z1);
        return;
    }
    int l = t->low_detail_count;
    if (!t->low_detail_dirty || l <= 0)
        return;
    for (int z = m_clampi(z0 / 448, 0, l - 1); z <= m_clampi(z1 / 448, 0, l - 1); z++)
        for (int x = m_clampi(x0 / 448, 0, l - 1); x <= m_clampi(x1 / 448, 0, l - 1); x++)
            set_bit(t->low_detail_dirty, z * l + x);
}

// Rebuilds low-detail texture (tx, tz) from the shading into its GL texture.
static void refresh_one(terrain *t, int tx, int tz)
{
    ground_flag_cells(t, tx * 448, tz * 448, tx * 448 + 448, tz * 448 + 448);
    int w = terrain_low_detail_size(t, tx), h = terrain_low_detail_size(t, tz);
    unsigned int name =
        t->low_detail_textures ? t->low_detail_textures[tz * t->low_detail_count + tx] : 0;
    // The whole mip chain must fit in t->scratch, from which the upload loop reads its levels.
    if (!name || !terrain_gl_available() || img_mip_bytes(w, h, 3) > sizeof t->scratch)
        return;
    terrain_low_detail_image(t, tx, tz, w, h);
    glBindTexture(GL_TEXTURE_2D, name);
    for (int k = 0; k < img_mip_count(w, h); k++) {
        int lw, lh;
        mip_pyramid *level = img_mip_level(t->scratch, w, h, 3, k, &lw, &lh);
        if (level)
            glTexSubImage2D(GL_TEXTURE_2D, k, 0, 0, lw, lh, GL_RGB, GL_UNSIGNED_BYTE, level);
    }
}

// Rebuilds up to limit marked textures, or all of them when limit is zero or less. The cursor
// persists between calls, so a small limit works round the whole grid instead of favouring its
// first entries.
void ground_refresh_low_detail(terrain *t, int limit)
{
    int l = t->low_detail_count;
    if (t->render_mode == 1 || !t->low_detail_dirty || l <= 0)
        return;
    int total = l * l, handled = 0;
    if (limit <= 0)
        limit = total;
    int gl_used = 0;
    for (int examined = 0; examined < total && handled < limit; examined++) {
        int i = t->low_detail_cursor % total;
        t->low_detail_cursor = (i + 1) % total;
        if (!(t->low_detail_dirty[i >> 3] & (1 << (i & 7))))
            continue;
        t->low_detail_dirty[i >> 3] &= (uint8_t) ~(1 << (i & 7));
        refresh_one(t, i % l, i / l);
        gl_used = 1;
        handled++;
    }
    if (gl_used && terrain_gl_available())
        glBindTexture(GL_TEXTURE_2D, 0);
}
