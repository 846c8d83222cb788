// Software composition of ground textures against a direct computation, the
// SIMD and portable spans giving the same bytes, and which textures an
// update composes.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "base/cpu.h"
#include "base/image.h"
#include "terrain/decal_index.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain.h"
#include "terrain/terrain_internal.h"
#include "terrain/terrain_lod.h"

namespace {

// The expected pixels come from direct_pixel, a slow per-pixel calculation that shares only
// img_mip_level with the composer's inputs, or from a second run of the composer with another
// setting. fixture sets up the shared current_terrain again on each call, with patterns that make
// a wrong tile, texel or light value show up as a different colour. The last test follows
// ground_update from call to call through the ready flags, dirty stamps and counters. Tests that
// switch cpu_mmx or terrain_first_ring_level do so globally and set them again at the end.
const int TILE = 16;
uint8_t tile_images[2][TILE * TILE * 4 * 2];
uint8_t decal_image[32 * 32 * 4 * 2];

// n = 6 (64 x 64 tiles, one block), software mode, two patterned tile types
// in a checkerboard plus a third without an image, patterned shading.
terrain *fixture(int n)
{
    terrain *t = current_terrain;
    EXPECT_TRUE(terrain_init_flat(t, n, 2.0f, 0.0f));
    t->render_mode = 1;
    t->ground_texture_size = 64;
    for (int k = 0; k < 2; k++) {
        for (int i = 0; i < TILE * TILE; i++) {
            uint8_t *p = tile_images[k] + i * 4;
            // Red changes with each texel and wraps at 256, green changes by row, and blue tells
            // the two types apart, so a shifted or swapped texel is noticed.
            p[0] = (uint8_t)(i * 7 + k * 90);
            p[1] = (uint8_t)(i / TILE * 13);
            p[2] = (uint8_t)(k ? 200 : 40);
            p[3] = 255;
        }
        img_mip_build_rgba(tile_images[k], TILE, TILE);
        t->tile_pixels[k] = tile_images[k];
        t->tile_width[k] = t->tile_height[k] = TILE;
    }
    // Type 2 gets no pixels on purpose: its tiles must come out black.
    t->tile_count = 3;
    int s = terrain_tiles_per_side(t);
    // Types run in diagonal stripes: tile (8, 8) is 16 % 3 = 1, and its neighbour (9, 8) is 2.
    for (int i = 0; i < s * s; i++)
        t->tile_map[i] = (uint8_t)(((i % s) + (i / s)) % 3);
    // Shading runs from 96 to 175, on both sides of 128, which leaves a colour unchanged.
    for (int i = 0; i < t->side * t->side * 3; i++)
        t->shading[i] = (uint8_t)(96 + (i * 37) % 80);
    terrain_build_placeholders(t);
    return t;
}

// One composed pixel computed straight from the definition.
void direct_pixel(const terrain *t, int side, int x0, int z0, int size, int px, int pz, int out[3])
{
    // Finds the tile under the pixel. With side 64, size 4 and x0 8, pixel 20 gives i = 1, so tile
    // column 9.
    int i = px * size / side, j = pz * size / side, s = terrain_tiles_per_side(t);
    int type = t->tile_map[(z0 + j) * s + x0 + i];
    int rgb[3] = {0, 0, 0};
    if (type < 2) {
        float fx0 = (float)i * side / size, fz0 = (float)j * side / size;
        // Texels per pixel, with 7/8 of the image spread over the tile. At size 4 a tile is 16
        // pixels wide, so su = 14 / 16 = 0.875.
        float su = TILE * 0.875f / ((float)side / size);
        int w = TILE, level = 0;
        // At size 64 a tile is one pixel and su starts at 14; four halvings bring it to 0.875 at
        // level 4, where w is 1. The test on w stops the loop at the 1 x 1 level.
        while (w >= 2 && su > 1.0f) { // coarser mip levels while minifying
            w >>= 1;
            su *= 0.5f;
            level++;
        }
        int lw, lh;
        const uint8_t *img = img_mip_level(tile_images[type], TILE, TILE, 4, level, &lw, &lh);
        // The 1/16 offset skips the image's margin. For pixel 20 above, (20.5 - 16) * 0.875 + 1 =
        // 4.9, so texel 4.
        int u = (int)(((px + 0.5f) - fx0) * su + 0.0625f * w);
        int v = (int)(((pz + 0.5f) - fz0) * su + 0.0625f * w);
        for (int c = 0; c < 3; c++)
            rgb[c] = img[(v * w + u) * 4 + c];
    }
    // Shading positions have 8 fraction bits and two samples a tile. Size 4 over 64 pixels gives a
    // step of 32, so 64 pixels cover 8 samples. The limit keeps the position short of the last
    // sample, as the blend also reads the next column and row.
    int step = ((size << 17) / side) >> 8, limit = (t->side - 1) * 256 - 1;
    int sx = 2 * x0 * 256 + px * step, sz = 2 * z0 * 256 + pz * step;
    sx = sx > limit ? limit : sx;
    sz = sz > limit ? limit : sz;
    int fx = sx & 255, fz = sz & 255;
    const uint8_t *p = t->shading + ((size_t)(sz >> 8) * t->side + (sx >> 8)) * 3;
    const uint8_t *q = p + (size_t)t->side * 3;
    for (int c = 0; c < 3; c++) {
        // The four weights add up to 65536, or 16 bits; the other 7 bits of the shift divide by
        // 128. Colour 200 under light 128 stays 200, while under 175 it becomes 273 and is cut to
        // 255. The product can exceed 32 bits.
        long sum = (long)p[c] * (256 - fx) * (256 - fz) + (long)p[c + 3] * fx * (256 - fz) +
                   (long)q[c] * (256 - fx) * fz + (long)q[c + 3] * fx * fz;
        long m = (rgb[c] * sum) >> 23;
        out[c] = m > 255 ? 255 : (int)m;
    }
}

TEST(GroundCompose, SoftwareTexelsMatchDirectComputation)
{
    const struct {
        const char *what;
        int x0, z0, size;
    } cases[] = {
        {"inner ring texture", 8, 8, 4},
        {"last row and column", 60, 60, 4},
        {"whole block", 0, 0, 64},
    };
    int saved = cpu_mmx;
    // Selects the portable spans; the next test compares them with the SIMD ones.
    cpu_mmx = 0;
    for (const auto &c : cases) {
        terrain *t = fixture(6);
        uint8_t out[64 * 64 * 3];
        ground_compose_rgb(t, out, 64, c.x0, c.z0, c.size);
        int worst = 0, blacks = 0;
        for (int pz = 0; pz < 64; pz++)
            for (int px = 0; px < 64; px++) {
                int want[3];
                direct_pixel(t, 64, c.x0, c.z0, c.size, px, pz, want);
                for (int k = 0; k < 3; k++) {
                    int d = abs(want[k] - out[(pz * 64 + px) * 3 + k]);
                    worst = d > worst ? d : worst;
                }
                // Only the type without an image can give this: blue is at least 40 in the others,
                // and the darkest shading leaves 40 * 96 / 128 = 30.
                blacks += want[0] + want[1] + want[2] == 0;
            }
        EXPECT_LE(worst, 2) << c.what;
        EXPECT_GT(blacks, 0) << c.what; // the tile type without an image is black
        EXPECT_EQ(t->tiles_composed, c.size * c.size) << c.what;
    }
    cpu_mmx = saved;
}

TEST(GroundCompose, SimdAndPortableSpansGiveSameBytes)
{
    // Saved before the detection call, so both ways out of the test restore the setting.
    int saved = cpu_mmx;
    if (!cpu_detect_mmx()) {
        cpu_mmx = saved;
        GTEST_SKIP() << "no SIMD spans on this processor";
    }
    terrain *t = fixture(6);
    ASSERT_TRUE(decal_grid_init(t));
    for (int i = 0; i < 32 * 32; i++) {
        uint8_t *p = decal_image + i * 4;
        p[0] = (uint8_t)(i * 5);
        p[1] = 30;
        p[2] = (uint8_t)(255 - i % 256);
        // Alpha cycles through opaque, clear and partial (100 to 199), so neighbouring texels take
        // each kind of blending.
        p[3] = (uint8_t)(i % 3 == 0 ? 255 : i % 3 == 1 ? 0 : 100 + i % 100);
    }
    img_mip_build_rgba(decal_image, 32, 32);
    const float decals[][4] = {{20, 20, 6, 0.4f},  // magnified: bilinear
                               {40, 30, 30, 1.1f}, // about one texel a pixel
                               {12, 44, 3, -0.3f}};
    for (const auto &d : decals) {
        decal row = {};
        row.pixels = decal_image;
        row.width = row.height = 32;
        row.x = d[0];
        row.z = d[1];
        row.size = d[2];
        row.aspect = 1.5f;
        row.angle = d[3];
        row.sin = sinf(d[3]);
        row.cos = cosf(d[3]);
        util_array_append(&t->decals, &row);
    }
    decal_grid_rebuild(t);
    // From 64 pixels for a single tile to one pixel a tile, so both magnified and reduced images
    // are compared.
    const int regions[][3] = {{0, 0, 16}, {4, 4, 8}, {0, 0, 64}, {10, 14, 1}};
    for (const auto &r : regions) {
        static uint8_t simd[64 * 64 * 3], plain[64 * 64 * 3], bare[64 * 64 * 3];
        cpu_mmx = 1;
        ground_compose_rgb(t, simd, 64, r[0], r[1], r[2]);
        cpu_mmx = 0;
        ground_compose_rgb(t, plain, 64, r[0], r[1], r[2]);
        EXPECT_EQ(memcmp(simd, plain, sizeof simd), 0) << r[0] << "," << r[1] << " size " << r[2];
        if (r[2] == 16) { // the decals do show
            // Setting the count to 0 hides the decals while their rows and the grid stay as they
            // are; it is put back before the next region. This region spans 64 feet and holds all
            // three centres.
            int keep = t->decals.count;
            t->decals.count = 0;
            ground_compose_rgb(t, bare, 64, r[0], r[1], r[2]);
            t->decals.count = keep;
            EXPECT_NE(memcmp(bare, plain, sizeof bare), 0);
        }
    }
    cpu_mmx = saved;
}

TEST(GroundCompose, OpaqueDecalReplacesTheGround)
{
    terrain *t = fixture(6);
    memset(t->shading, 128, (size_t)t->side * t->side * 3); // light x 1
    ASSERT_TRUE(decal_grid_init(t));
    static uint8_t red[8 * 8 * 4 * 2];
    for (int i = 0; i < 64; i++) {
        red[i * 4] = 250;
        red[i * 4 + 1] = 10;
        red[i * 4 + 2] = 20;
        red[i * 4 + 3] = 255;
    }
    img_mip_build_rgba(red, 8, 8);
    decal d = {};
    d.pixels = red;
    d.width = d.height = 8;
    d.x = 16;
    d.z = 16;
    d.size = 8;
    d.aspect = 2; // 16 x 8 feet, tile cells 4 feet
    d.sin = 0;
    d.cos = 1;
    util_array_append(&t->decals, &d);
    decal_grid_rebuild(t);
    uint8_t out[64 * 64 * 3], bare[64 * 64 * 3];
    ground_compose_rgb(t, out, 64, 0, 0, 16); // 64 feet over 64 pixels
    t->decals.count = 0;
    ground_compose_rgb(t, bare, 64, 0, 0, 16);
    // The decal covers x 8 to 24 and z 12 to 20, at one pixel a foot. (9, 13) and (23, 19) lie
    // just inside opposite corners; (7, 16) and (16, 21) lie just outside and must equal the bare
    // ground exactly.
    const struct {
        int px, pz;
        bool red;
    } cases[] = {{16, 16, true}, {9, 13, true}, {23, 19, true}, {7, 16, false}, {16, 21, false}};
    for (const auto &c : cases) {
        const uint8_t *p = out + (c.pz * 64 + c.px) * 3, *b = bare + (c.pz * 64 + c.px) * 3;
        if (c.red) {
            EXPECT_NEAR(p[0], 250, 3) << c.px << "," << c.pz;
            EXPECT_NEAR(p[1], 10, 3) << c.px << "," << c.pz;
        } else {
            EXPECT_EQ(memcmp(p, b, 3), 0) << c.px << "," << c.pz;
        }
    }
}

TEST(GroundCompose, UpdateComposesBlocksThenOneRingAFrame)
{
    const struct {
        const char *what;
        int first_ring;
        int ready_after_one; // ring textures ready after the first update
    } cases[] = {{"rings in use", 3, 1}, {"blocks only", 6, 0}};
    for (const auto &c : cases) {
        terrain_first_ring_level = c.first_ring;
        terrain *t = fixture(7); // 2 x 2 blocks
        t->camera_pos[0] = t->camera_pos[2] = 100.0f;
        EXPECT_EQ(ground_block_texture(t, 0, 0), 0u) << c.what;
        ground_update(t);
        // The low four bits are the flags of the 2 x 2 blocks.
        EXPECT_EQ(t->block_dirty[0] & 15, 0) << c.what;
        EXPECT_EQ(t->blocks_composed, 1) << c.what;
        int ready = 0;
        for (int r = 0; r < TERRAIN_RING_LEVELS; r++)
            for (int i = 0; i < 16; i++)
                ready += (&t->ring_ready[r][0][0])[i];
        // The flags are 0 or 1, so their sum counts ready textures: one update may finish a single
        // ring texture, and none when only blocks are used.
        EXPECT_EQ(ready, c.ready_after_one) << c.what;
        EXPECT_EQ(t->ring_ready[5][0][0], c.ready_after_one) << c.what; // coarsest first
    }
    // All rings ready; then the oldest stamp is composed first, and a long
    // camera jump makes a whole level not ready again.
    terrain *t = fixture(8);
    terrain_first_ring_level = 4;
    t->camera_pos[0] = t->camera_pos[2] = 300.0f;
    // Levels 4 and 5 have 16 textures each; at one an update, 32 calls fill them and 40 leave some
    // to spare.
    for (int i = 0; i < 40; i++)
        ground_update(t);
    for (int r = 4; r < 6; r++)
        for (int i = 0; i < 16; i++)
            EXPECT_EQ((&t->ring_ready[r][0][0])[i], 1);
    // The lower stamp is the older one. A single update clears 5 and must leave 9 waiting.
    t->ring_dirty[4][1][2] = 9;
    t->ring_dirty[5][3][0] = 5;
    ground_update(t);
    EXPECT_EQ(t->ring_dirty[5][3][0], 0);
    EXPECT_EQ(t->ring_dirty[4][1][2], 9);
    // The move is 320 feet. A level is four textures wide, so shifting level 4 by five leaves no
    // slot valid, while level 5 has larger textures and keeps some. The one texture composed by
    // the next update goes to level 5, so level 4 still counts 0.
    t->camera_pos[0] = 300.0f + 5 * 64.0f; // five level-4 textures (32 cells) away
    ground_update(t);
    int ready4 = 0, ready5 = 0;
    for (int i = 0; i < 16; i++) {
        ready4 += (&t->ring_ready[4][0][0])[i];
        ready5 += (&t->ring_ready[5][0][0])[i];
    }
    EXPECT_EQ(ready4, 0);
    EXPECT_GT(ready5, 0); // moved by less than the window: some slots kept
    terrain_first_ring_level = 0;
    terrain_free(t);
}

} // namespace
