// The ground textures a load starts from: low-detail shading tiles for the
// GPU compositor and checkerboard placeholders for the ring and block
// textures until the compositor has drawn them. GL textures are made only
// while a GL context exists; the dirty bits are kept either way.
#include <GL/gl.h>
#include <string.h>

#include "base/image.h"
#include "base/mathlib.h"
#include "base/tex.h"
#include "base/util_alloc.h"
#include "platform/wenk_log.h"
#include "terrain/terrain.h"
#include "terrain/terrain_gl.h"
#include "terrain/terrain_internal.h"

#ifndef GL_GENERATE_MIPMAP_SGIS
#define GL_GENERATE_MIPMAP_SGIS 0x8191
#endif

namespace {

// Doubles from 1, so v of 1 or less gives 1. The result stays within cap only when cap is itself a
// power of two.
int pow2_at_least(int v, int cap)
{
    int p = 1;
    while (p < v && p < cap)
        p <<= 1;
    return p;
}

// Rounds up to whole bytes, so 9 bits take 2. A non-zero value also sets the spare bits past
// count.
uint8_t *bits_alloc(int count, int value)
{
    size_t bytes = (size_t)(count + 7) / 8;
    uint8_t *b = (uint8_t *)mem_alloc_or_die(bytes ? bytes : 1);
    memset(b, value ? 0xff : 0, bytes ? bytes : 1);
    return b;
}

} // namespace

// Tiles start 448 samples apart and carry a 32-sample border on each side, hence the 64 and the
// cap of 512. With side 1025, tile 1 needs 640 and is capped to 512; tile 2 needs 192 and gets
// 256.
int terrain_low_detail_size(const terrain *t, int tile)
{
    int s2 = t->side - 1; // 2S
    return pow2_at_least(s2 - 448 * tile + 64, 512);
}

// Leaves the image and its mip levels in the shared scratch buffer, so use them before anything
// else writes there. Clamping repeats the outermost samples wherever the image reaches past the
// grid.
void terrain_low_detail_image(terrain *t, int tx, int tz, int w, int h)
{
    int s2 = t->side - 1;
    uint8_t *out = t->scratch;
    for (int j = 0; j < h; j++) {
        int sz = m_clampi(tz * 448 - 32 + j, 0, s2);
        for (int i = 0; i < w; i++) {
            int sx = m_clampi(tx * 448 - 32 + i, 0, s2);
            memcpy(out + ((size_t)j * w + i) * 3, t->shading + ((size_t)sz * t->side + sx) * 3, 3);
        }
    }
    img_mip_build_rgb(out, w, h);
}

void terrain_build_low_detail(terrain *t)
{
    if (t->render_mode == 1)
        return;
    int s2 = t->side - 1;
    // Tiles per side, rounded up, at seven 64-sample units each: side 1025 has 16 units, so 22 / 7
    // = 3. With s2 below 64 this is 0, hence the one-entry minimum below.
    int l = ((s2 / 64) + 6) / 7;
    t->low_detail_count = l;
    size_t count = l > 0 ? (size_t)l * l : 1;
    t->low_detail_textures = (unsigned int *)mem_alloc_or_die(count * sizeof(unsigned int));
    memset(t->low_detail_textures, 0, count * sizeof(unsigned int));
    // No bit is set, since the textures below are built from the current shading.
    t->low_detail_dirty = bits_alloc(l * l, 0);
    t->low_detail_cursor = 0;
    if (l > 0)
        t->low_detail_texel_step = 1.0f / (float)terrain_low_detail_size(t, l - 1);
    if (terrain_gl_available()) {
        for (int tz = 0; tz < l; tz++)
            for (int tx = 0; tx < l; tx++) {
                int w = terrain_low_detail_size(t, tx), h = terrain_low_detail_size(t, tz);
                terrain_low_detail_image(t, tx, tz, w, h);
                t->low_detail_textures[tz * l + tx] = tex_create_flags(t->scratch, w, h, 3);
            }
    }
    if (wenk_debug_level() >= 1)
        wenk_log("%dx%d low detail textures needed for %dx%d field\n", l, l, t->side, t->side);
}

unsigned int ground_checker_texture(terrain *t, int q, int grey)
{
    if (!terrain_gl_available())
        return 0;
    int g = t->ground_texture_size;
    if (q < 1)
        q = 1;
    // Has to precede the first write, as the image and its mip levels are built in scratch.
    if (img_mip_bytes(g, g, 3) > sizeof t->scratch)
        return 0;
    uint8_t *px = t->scratch;
    for (int y = 0; y < g; y++)
        for (int x = 0; x < g; x++) {
            uint8_t v = (((x / q) ^ (y / q)) & 1) ? (uint8_t)(255 * grey / 255) : 0;
            memset(px + ((size_t)y * g + x) * 3, v, 3);
        }
    img_mip_build_rgb(px, g, g);
    unsigned int id = tex_create_flags(px, g, g, 3);
    if (!id)
        return 0;
    glBindTexture(GL_TEXTURE_2D, id);
    if (t->render_mode == 2) {
        // With the extension, GL rebuilds the smaller levels when the base level changes. Without
        // it, GL_NEAREST reads the base level alone, so outdated smaller levels never show.
        if (terrain_gl_has_extension("GL_SGIS_generate_mipmap")) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        if (t->render_mode == 3)
            terrain_gl_generate_mipmap();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

void terrain_build_placeholders(terrain *t)
{
    // Squares halve in texels as each level's texture covers twice the ground, so they keep their
    // size on the ground. The grey falls with r: 255, 212, 170.
    for (int r = 0; r < TERRAIN_RING_LEVELS; r++)
        for (int i = 0; i < 16; i++)
            (&t->ring_textures[r][0][0])[i] =
                ground_checker_texture(t, 64 >> r, (1530 - 255 * r) / 6);
    int b = terrain_block_count(t);
    size_t count = (size_t)b * b;
    t->block_textures =
        (unsigned int *)mem_alloc_or_die((count ? count : 1) * sizeof(unsigned int));
    memset(t->block_textures, 0, (count ? count : 1) * sizeof(unsigned int));
    for (size_t i = 0; i < count; i++)
        t->block_textures[i] = ground_checker_texture(t, 16, 0);
    // Every block starts dirty because it holds only a placeholder.
    t->block_dirty = bits_alloc(b * b, 1);
}
