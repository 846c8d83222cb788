// GL composition of a ground texture (render modes 2 and 3): the region's
// tiles, decals and shading drawn as quads into the frame buffer's corner
// (then copied) or straight into the texture through the framebuffer object.
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdio.h>

#include "base/glx.h"
#include "base/util_console.h"
#include "terrain/decal_index.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain_gl.h"

// Composes a square of tile cells into a texture in three layers: opaque tiles, alpha-blended
// decals, then low-detail shading that multiplies what is there. ground_render_block_gl sets up a
// projection in which the plane z = -1 spans -1..1 across the viewport, and the drawing helpers
// place their quads in those coordinates. Depending on the render mode the pixels land in the
// target directly or are copied there afterwards. The helpers change blending and texture
// environment as they go, so their order matters.
int ground_render_block_gl(terrain *t, unsigned int target, int x0, int z0, int size);

namespace {

// Region position of tile-cell coordinate v (x0 or z0 subtracted): -1..1.
float place(float v, int size) { return v * 2.0f / size - 1.0f; }

void draw_tiles(terrain *t, int x0, int z0, int size)
{
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glColor3f(1, 1, 1);
    int tiles = terrain_tiles_per_side(t);
    unsigned int bound = ~0u;
    for (int j = 0; j < size; j++)
        for (int i = 0; i < size; i++) {
            int tx = x0 + i, tz = z0 + j;
            unsigned int tex = 0;
            if (t->tile_map && tx >= 0 && tz >= 0 && tx < tiles && tz < tiles) {
                int type = t->tile_map[tz * tiles + tx];
                tex = type < t->tile_count ? t->tile_textures[type] : 0;
            }
            if (tex != bound) {
                bound = tex;
                glBindTexture(GL_TEXTURE_2D, tex);
                // Cells off the map or of an unknown type use name 0, GL's default texture. Black
                // makes them dark when that texture has no image; white is restored for the next
                // real tile.
                glColor3f(tex ? 1.0f : 0.0f, tex ? 1.0f : 0.0f, tex ? 1.0f : 0.0f);
            }
            float ax = place((float)i, size), bx = place((float)(i + 1), size);
            float az = place((float)j, size), bz = place((float)(j + 1), size);
            glBegin(GL_QUADS);
            glTexCoord2f(0.0625f, 0.0625f);
            glVertex3f(ax, az, -1);
            glTexCoord2f(0.9375f, 0.0625f);
            glVertex3f(bx, az, -1);
            glTexCoord2f(0.9375f, 0.9375f);
            glVertex3f(bx, bz, -1);
            glTexCoord2f(0.0625f, 0.9375f);
            glVertex3f(ax, bz, -1);
            glEnd();
        }
    t->tiles_composed += size * size;
}

void draw_decals(terrain *t, int x0, int z0, int size)
{
    float cell = t->tile_cell_size, ox = x0 * cell, oz = z0 * cell;
    const growable_array *found =
        decal_query_rect(t, ox, oz, (x0 + size) * cell, (z0 + size) * cell);
    if (!found)
        return;
    t->tiles_composed += found->count;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // GL_DECAL would keep the colour's alpha of 1 and make decals opaque; modulating by white
    // passes the texture's own alpha to the blend. White is set again because the last tile may
    // have left black.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1, 1, 1);
    // Maps feet from the region's corner to -1..1. Eight cells of 4 feet give k = 0.0625, so a
    // point 16 feet in lands at 16 * 0.0625 - 1 = 0.
    float k = 2.0f / (cell * size);
    unsigned int bound = ~0u;
    for (int n = 0; n < found->count; n++) {
        const decal *d = (const decal *)util_array_at(&t->decals, ((const int *)found->items)[n]);
        if (!d || !d->texture)
            continue;
        if (d->texture != bound) {
            bound = d->texture;
            glBindTexture(GL_TEXTURE_2D, bound);
        }
        int pieces = ground_decal_pieces(d->size);
        float a = d->size * d->aspect / 2, b = d->size / 2;
        float lx = d->cos * a, lz = -d->sin * a, sx = d->sin * b, sz = d->cos * b;
        glBegin(GL_QUADS);
        // Each piece takes its share of the 0..1 texture range: with 2 pieces a side, q = 3 covers
        // u and v from 0.5 to 1. Neighbours compute shared corners from the same fractions, which
        // leaves no cracks.
        for (int q = 0; q < pieces * pieces; q++) {
            int pu = q % pieces, pv = q / pieces;
            const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int c = 0; c < 4; c++) {
                float u = (float)(pu + corner[c][0]) / pieces,
                      v = (float)(pv + corner[c][1]) / pieces;
                float wx = d->x + (2 * u - 1) * lx + (2 * v - 1) * sx;
                float wz = d->z + (2 * u - 1) * lz + (2 * v - 1) * sz;
                glTexCoord2f(u, v);
                glVertex3f((wx - ox) * k - 1, (wz - oz) * k - 1, -1);
            }
        }
        glEnd();
    }
}

// Texture coordinate of sample s inside low-detail texture tile.
float shade_coord(const terrain *t, int s, int tile)
{
    float step = tile == t->low_detail_count - 1 ? t->low_detail_texel_step : 1.0f / 512;
    // Textures are 448 samples apart and their first sample sits at texel 32; the half aims at the
    // texel's centre. With a step of 1/512, sample 448 is 480.5 / 512 in tile 0 and 32.5 / 512 in
    // tile 1.
    return ((float)(s - tile * 448) + 32 + 0.5f) * step;
}

void draw_shading(terrain *t, int x0, int z0, int size)
{
    int l = t->low_detail_count;
    if (!t->low_detail_textures || l <= 0)
        return;
    glEnable(GL_BLEND);
    // Gives 2 * source * destination, clamped to 1, which suits half-intensity shading: a texel of
    // 0.5 leaves the ground unchanged and 0.25 halves it.
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    int s_lo = 2 * x0, s_hi = 2 * (x0 + size), t_lo = 2 * z0, t_hi = 2 * (z0 + size);
    for (int a0 = t_lo; a0 < t_hi;) {
        // Quads end at multiples of 64 samples. As 448 is 7 * 64, samples 440..456 split at 448
        // into one quad from texture 0 and one from texture 1.
        int a1 = (a0 / 64 + 1) * 64 < t_hi ? (a0 / 64 + 1) * 64 : t_hi;
        for (int b0 = s_lo; b0 < s_hi;) {
            int b1 = (b0 / 64 + 1) * 64 < s_hi ? (b0 / 64 + 1) * 64 : s_hi;
            int tx = b0 / 448, tz = a0 / 448;
            if (tx >= 0 && tz >= 0 && tx < l && tz < l) {
                glBindTexture(GL_TEXTURE_2D, t->low_detail_textures[tz * l + tx]);
                float u0 = shade_coord(t, b0, tx), u1 = shade_coord(t, b1, tx);
                float v0 = shade_coord(t, a0, tz), v1 = shade_coord(t, a1, tz);
                float px0 = place(b0 / 2.0f - x0, size), px1 = place(b1 / 2.0f - x0, size);
                float pz0 = place(a0 / 2.0f - z0, size), pz1 = place(a1 / 2.0f - z0, size);
                glBegin(GL_QUADS);
                glTexCoord2f(u0, v0);
                glVertex3f(px0, pz0, -1);
                glTexCoord2f(u1, v0);
                glVertex3f(px1, pz0, -1);
                glTexCoord2f(u1, v1);
                glVertex3f(px1, pz1, -1);
                glTexCoord2f(u0, v1);
                glVertex3f(px0, pz1, -1);
                glEnd();
            }
            b0 = b1;
        }
        a0 = a1;
    }
}

// Mode 3: the target texture as the framebuffer's colour; 0 when incomplete.
int bind_framebuffer(terrain *t, unsigned int target)
{
    if (!glx_gl.BindFramebufferEXT || !glx_gl.FramebufferTexture2DEXT ||
        !glx_gl.CheckFramebufferStatusEXT || !t->framebuffer)
        return 0;
    glx_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
    glx_gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                   target, 0);
    GLenum status = glx_gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
        return 1;
    // On screen as well as in the log: the player otherwise sees only the
    // placeholder ground and no reason for it.
    char line[64];
    snprintf(line, sizeof line, "Framebuffer error %x", (unsigned int)status);
    util_console_print(line);
    // Back to the window's framebuffer, or later drawing would go to the incomplete one.
    glx_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return 0;
}

} // namespace

// Pieces per side for drawing a decal. With the workaround on, a size above 256 is split by the
// smallest power of two that brings a piece to 256 or less: 600 gives 4, since 300 is still too
// large. The bound on k ends the loop for an infinite size; NaN gives 1.
int ground_decal_pieces(float size)
{
    if (!ground_workaround || !(size > 256.0f))
        return 1;
    int k = 2;
    while (size / k > 256.0f && k < 1 << 20)
        k <<= 1;
    return k;
}

int ground_render_block_gl(terrain *t, unsigned int target, int x0, int z0, int size)
{
    if (!target || !terrain_gl_available())
        return 0;
    int side = t->ground_texture_size;
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, side, side);
    // Done before the matrices are pushed, so that failure has just the depth mask to restore.
    if (t->render_mode == 3 && !bind_framebuffer(t, target)) {
        glDepthMask(GL_TRUE);
        return 0;
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The half-width of 0.5 at the near plane, 0.5 away, grows to 1 at depth 1, so vertices at z =
    // -1 with x and y in -1..1 fill the viewport.
    glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    draw_tiles(t, x0, z0, size);
    if (t->decals.items)
        draw_decals(t, x0, z0, size);
    draw_shading(t, x0, z0, size);
    glDisable(GL_BLEND);
    if (t->render_mode == 3) {
        glx_gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glBindTexture(GL_TEXTURE_2D, target);
        terrain_gl_generate_mipmap();
    } else {
        glBindTexture(GL_TEXTURE_2D, target);
        // Reads side x side pixels from the framebuffer's lower left corner into level 0. The
        // texture must already have storage of at least that size.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, side, side);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDepthMask(GL_TRUE);
    return 1;
}
