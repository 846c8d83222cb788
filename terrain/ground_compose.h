// Ground texture compositor.
//
// The ground is drawn with square textures of T x T pixels (T = the
// terrain's ground texture size) composed from the tile map (one tile image
// per tile cell, its inner 7/8 shown), the decals lying there and the
// shading, which lights the ground up to twice its texture brightness. Block
// textures cover 64 x 64 tile cells each and are always there; ring textures
// (levels r = 0..5, 4 x 4 per level, 2^r tile cells each) follow the camera
// so that the ground near it is sharp. Slot (i, j) of level r, stored at
// [r][j][i], shows ring texture (xs + i, zs + j) of the level's window.
//
// Composition runs in the render mode chosen at load: 1 software (spans of
// base/cpu.h, uploaded with TexSubImage), 2 drawn in the frame buffer and
// copied, 3 drawn into the texture through a framebuffer object. Without a
// GL context nothing is uploaded or drawn, but the bookkeeping runs.
#pragma once

#include <stdint.h>

#include "terrain/terrain.h"

// One corner of a quad handed to the rasteriser: pixel-space position.
struct ground_point {
    float x, y;
};

// Texture mapping of a rasterised quad: texel coordinate (u, v) at pixel
// position (0, 0) and its change per pixel along a row and per row.
struct ground_uv_map {
    float u, v;
    float du_dx, dv_dx;
    float du_dy, dv_dy;
};

// 1 once the renderer was seen to need decals cut into pieces of at most
// 256 (decided on the first update; tests may set it).
extern int ground_workaround;

// Pieces per side a decal of this size is drawn in by the GL compositors: 1,
// or with the workaround the smallest power of two k >= 2 with size / k <= 256.
int ground_decal_pieces(float size);

// --- per view ------------------------------------------------------------------

// Composes every dirty block texture, scrolls the ring windows to the camera
// (t->camera_pos) and composes at most one ring texture. Nothing for a
// terrain without heights or block textures.
void ground_update(terrain *t);

// Composes the ground of size x size tile cells from tile cell (x0, z0) into
// target in the terrain's render mode (mode 1 without GL: composed, not
// uploaded). 1 composed, 0 abandoned (framebuffer not complete, no GL for
// modes 2 and 3, no render mode).
int ground_render_block(terrain *t, unsigned int target, int x0, int z0, int size);

// The block texture to draw at tile cell (tx, tz) once it has been composed
// since the load; 0 while it still shows its placeholder or outside the grid.
unsigned int ground_block_texture(const terrain *t, int tx, int tz);

// --- software composition ---------------------------------------------------------

// Composes the region into out (side x side RGB pixels): tiles, decals with
// CPU images, then the shading. Uses the SIMD spans when cpu_mmx is set, the
// portable ones otherwise (byte for byte the same).
void ground_compose_rgb(terrain *t, uint8_t *out, int side, int x0, int z0, int size);

// Blends the convex quad with corners c[0..3] (in order around it) of the
// RGBA image (w x h) onto the RGB buffer (side x side), sampling nearest when
// both texel steps are 1 or longer, else bilinear; alpha 255 replaces, 0
// keeps. Pixels outside the buffer are skipped.
void ground_raster_quad(uint8_t *dst, int side, const uint8_t *rgba, int w, int h,
                        const ground_point c[4], const ground_uv_map *map);
