// Which ground textures are composed when: every dirty block texture, then
// the ring windows follow the camera, keeping the textures that still show
// their ground, and at most one ring texture per view is composed.
#include <GL/gl.h>
#include <math.h>
#include <string.h>

#include "base/image.h"
#include "base/mathlib.h"
#include "platform/wenk_log.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_gl.h"
#include "terrain/terrain_lod.h"

// Keeps the ground textures up to date with the terrain and the camera. ground_update composes all
// dirty blocks, derives each ring level's window from the old and the new camera cell, shifts the
// ring slots to match and then composes at most one of them. Both kinds go through
// ground_render_block, which picks the software or the GL path by render mode. The ready flags and
// dirty stamps in the terrain carry the remaining ring work over to later calls.
int ground_workaround = 0;

// Modes 2 and 3 (ground_compose_gl.cpp).
int ground_render_block_gl(terrain *t, unsigned int target, int x0, int z0, int size);

namespace {

int workaround_decided = 0;

int camera_cell_of(float v, float c)
{
    // floorf rather than a plain cast, so that half a cell below zero falls in cell -1, not 0.
    float f = floorf(v / c);
    if (!(f > -(float)(1 << 28)))
        return f != f ? 0 : -(1 << 28);
    return f < (float)(1 << 28) ? (int)f : 1 << 28;
}

void decide_workaround(void)
{
    // The renderer's name can be read only with a GL context, so until there is one the decision
    // is put off to a later update.
    if (workaround_decided || !terrain_gl_available())
        return;
    workaround_decided = 1;
    const char *renderer = (const char *)glGetString(GL_RENDERER);
    ground_workaround = renderer && strstr(renderer, "ATI Radeon X1270") != nullptr;
    if (ground_workaround)
        wenk_log("Working around ATI Radeon X1270 bug\n");
}

void compose_dirty_blocks(terrain *t)
{
    int b = terrain_block_count(t);
    if (!t->block_dirty || !t->block_textures || b == 0)
        return;
    for (int z = 0; z < b; z++)
        for (int x = 0; x < b; x++) {
            int i = z * b + x;
            // One bit per block: block 13 is bit 5 of byte 1.
            if (!(t->block_dirty[i >> 3] & (1 << (i & 7))))
                continue;
            ground_render_block(t, t->block_textures[i], 64 * x, 64 * z, 64);
            t->block_dirty[i >> 3] &= (uint8_t) ~(1 << (i & 7));
        }
    // From here on ground_block_texture hands out block textures instead of 0.
    t->blocks_composed = 1;
}

// Moves the slots of level r by the window shift (dx, dz).
void scroll_level(terrain *t, int r, int dx, int dz)
{
    // Copies are needed because the slots are overwritten in place.
    unsigned int tex[4][4];
    int ready[4][4], stamp[4][4];
    memcpy(tex, t->ring_textures[r], sizeof tex);
    memcpy(ready, t->ring_ready[r], sizeof ready);
    memcpy(stamp, t->ring_dirty[r], sizeof stamp);
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            int si = i + dx, sj = j + dz;
            int keep = si >= 0 && si < 4 && sj >= 0 && sj < 4;
            // Masking with 3 reuses the textures that leave the window, so each of the 16 names
            // stays in exactly one slot. With dx = 1, slots 0 to 2 take over columns 1 to 3, and
            // slot 3 gets column 0's texture, marked not ready.
            t->ring_textures[r][j][i] = tex[sj & 3][si & 3];
            t->ring_ready[r][j][i] = keep ? ready[sj][si] : 0;
            t->ring_dirty[r][j][i] = keep ? stamp[sj][si] : 0;
        }
}

void compose_ring(terrain *t, int r, int i, int j, const int win[2])
{
    // The window counts in ring textures and the shift turns that into tile cells: window 5, slot
    // 2 at level 3 starts at cell 56 and covers 8.
    ground_render_block(t, t->ring_textures[r][j][i], (win[0] + i) << r, (win[1] + j) << r, 1 << r);
}

void compose_one_ring(terrain *t, const int windows[TERRAIN_RING_LEVELS][2])
{
    int first = terrain_first_ring_level < 0 ? 0 : terrain_first_ring_level;
    // Slots without valid content go before dirty ones, coarsest level first, so the widest
    // missing ground is filled soonest.
    for (int r = TERRAIN_RING_LEVELS - 1; r >= first; r--)
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++)
                if (!t->ring_ready[r][j][i]) {
                    t->ring_ready[r][j][i] = 1;
                    // The fresh image already includes the pending change, so its stamp is dropped
                    // as well.
                    t->ring_dirty[r][j][i] = 0;
                    compose_ring(t, r, i, j, windows[r]);
                    return;
                }
    int best = 0, br = -1, bi = 0, bj = 0;
    for (int r = first; r < TERRAIN_RING_LEVELS; r++)
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++) {
                int s = t->ring_dirty[r][j][i];
                // The smallest nonzero stamp wins; on a tie the finer level, searched first, keeps
                // it.
                if (s != 0 && (br < 0 || s < best)) {
                    best = s;
                    br = r;
                    bi = i;
                    bj = j;
                }
            }
    if (br < 0)
        return;
    t->ring_dirty[br][bj][bi] = 0;
    compose_ring(t, br, bi, bj, windows[br]);
}

} // namespace

void ground_update(terrain *t)
{
    if (!t->heights || !t->block_textures || !(t->cell_size > 0.0f))
        return;
    decide_workaround();
    int old[TERRAIN_RING_LEVELS][2];
    for (int r = 0; r < TERRAIN_RING_LEVELS; r++) {
        // The old windows must be worked out before camera_cell is overwritten below.
        if (t->camera_cell[0] < -999999)
            old[r][0] = old[r][1] = TERRAIN_NO_CAMERA_CELL;
        else
            ground_ring_window(t, r, t->camera_cell[0], t->camera_cell[1], old[r]);
    }
    compose_dirty_blocks(t);
    t->tiles_composed = 0;
    t->camera_cell[0] = camera_cell_of(t->camera_pos[0], t->cell_size);
    t->camera_cell[1] = camera_cell_of(t->camera_pos[2], t->cell_size);
    int now[TERRAIN_RING_LEVELS][2];
    for (int r = TERRAIN_RING_LEVELS - 1; r >= 0; r--) {
        ground_ring_window(t, r, t->camera_cell[0], t->camera_cell[1], now[r]);
        scroll_level(t, r, now[r][0] - old[r][0], now[r][1] - old[r][1]);
    }
    compose_one_ring(t, now);
}

// Uploads the composed T x T image in the scratch buffer and every smaller
// level, each made by averaging 2 x 2 pixels of the one before.
static void upload_levels(terrain *t, unsigned int target, int side)
{
    glBindTexture(GL_TEXTURE_2D, target);
    uint8_t *level = t->scratch;
    for (int k = 0, s = side; s >= 1; k++, s >>= 1) {
        glTexSubImage2D(GL_TEXTURE_2D, k, 0, 0, s, s, GL_RGB, GL_UNSIGNED_BYTE, level);
        if (s == 1)
            break;
        int h = s >> 1;
        // The levels lie packed one after another in the scratch buffer.
        uint8_t *next = level + (size_t)s * s * 3;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < h; x++)
                for (int c = 0; c < 3; c++) {
                    const uint8_t *p = level + ((size_t)(2 * y) * s + 2 * x) * 3 + c;
                    // p + 3 is the pixel to the right and p + s * 3 the one below. The sum is
                    // taken in int and rounded down: 10, 11, 12 and 14 give 47 >> 2 = 11.
                    next[((size_t)y * h + x) * 3 + c] =
                        (uint8_t)((p[0] + p[3] + p[(size_t)s * 3] + p[(size_t)s * 3 + 3]) >> 2);
                }
        level = next;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

int ground_render_block(terrain *t, unsigned int target, int x0, int z0, int size)
{
    int side = t->ground_texture_size;
    if (size < 1 || side < 1)
        return 0;
    if (t->render_mode == 2 || t->render_mode == 3)
        return ground_render_block_gl(t, target, x0, z0, size);
    if (t->render_mode != 1)
        return 0;
    // The test covers the whole chain of levels, because upload_levels writes the smaller ones
    // behind the composed image.
    if (img_mip_bytes(side, side, 3) > sizeof t->scratch)
        return 0;
    ground_compose_rgb(t, t->scratch, side, x0, z0, size);
    if (target && terrain_gl_available())
        upload_levels(t, target, side);
    return 1;
}

unsigned int ground_block_texture(const terrain *t, int tx, int tz)
{
    int b = terrain_block_count(t), tiles = terrain_tiles_per_side(t);
    if (!t->blocks_composed || !t->block_textures || b == 0 || tx < 0 || tz < 0 || tx >= tiles ||
        tz >= tiles)
        return 0;
    // A block spans 64 tile cells, so tx = 130 falls in block column 2.
    return t->block_textures[m_clampi(tz >> 6, 0, b - 1) * b + m_clampi(tx >> 6, 0, b - 1)];
}
