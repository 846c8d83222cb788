// Digging, paint moves, relighting and the ground textures they flag.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "terrain/terrain.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_internal.h"
#include "terrain/terrain_lod.h"
#include "terrain/track.h"

namespace {

// A gently rolling terrain of 2^n tiles, lit by a slanted sun, every sample
// freshly lit (no paint), software compositor with clean flags.
terrain *rolling(int n, int mode)
{
    terrain *t = current_terrain;
    EXPECT_TRUE(terrain_init_flat(t, n, 2.0f, 0.0f));
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            t->heights[z * t->side + x] = 3.0f * sinf(x * 0.3f) * cosf(z * 0.2f);
    // The loop above wrote the samples directly, so the height range still describes the flat
    // terrain until it is recomputed here.
    terrain_update_height_range(t);
    track_lighting &l = current_lighting;
    // This is a unit vector: 0.2304 + 0.64 + 0.1296 = 1.
    const float sun[3] = {0.48f, 0.8f, 0.36f};
    for (int k = 0; k < 3; k++) {
        l.sun_vector[k] = sun[k];
        l.sun_color[k] = 0.8f;
        l.ambient[k] = 0.25f;
    }
    t->render_mode = mode;
    terrain_build_low_detail(t);
    terrain_build_placeholders(t);
    // Relighting the full grid leaves every shading byte equal to plain light, which the tests
    // compare against. It also flags textures as dirty, so the flags have to be cleared after it,
    // not before.
    terrain_reshade_rect(t, 0, 0, t->side - 1, t->side - 1);
    // One bit per block, rounded up to whole bytes: 2 x 2 blocks need (4 + 7) / 8 = 1 byte, 8 x 8
    // need 71 / 8 = 8.
    memset(t->block_dirty, 0, (size_t)(terrain_block_count(t) * terrain_block_count(t) + 7) / 8);
    memset(t->ring_dirty, 0, sizeof t->ring_dirty);
    if (t->low_detail_dirty)
        memset(t->low_detail_dirty, 0, (size_t)(t->low_detail_count * t->low_detail_count + 7) / 8);
    return t;
}

// Bits are packed lowest first: index 11 is bit 3 of byte 1.
int bit(const uint8_t *bits, int i) { return (bits[i >> 3] >> (i & 7)) & 1; }

TEST(TerrainDeform, HeightsUnderAndWithoutTheLock)
{
    const struct {
        const char *what;
        int locked;
        float x, z, amount; // world feet (cell size 2)
    } cases[] = {
        {"on a sample", 0, 40.0f, 60.0f, 1.5f},
        {"between samples", 0, 41.3f, 60.7f, -0.75f},
        {"locked", 1, 40.0f, 60.0f, 1.5f},
    };
    for (const auto &c : cases) {
        terrain *t = rolling(6, 1);
        t->deformation_locked = c.locked;
        float *before = new float[t->side * t->side];
        uint8_t *shade = new uint8_t[t->side * t->side * 3];
        memcpy(before, t->heights, sizeof(float) * t->side * t->side);
        memcpy(shade, t->shading, (size_t)t->side * t->side * 3);
        terrain_deform(t, c.x, c.z, c.amount);
        // Dividing by the cell size gives sample units: 41.3 ft becomes 20.65 and 60.7 ft becomes
        // 30.35.
        float fx = c.x / 2, fz = c.z / 2, moved = 0, largest = 0;
        // Stays -1 if no height moves, as under the lock, so it is used as an index only in the
        // unlocked branch.
        int largest_at = -1;
        for (int i = 0; i < t->side * t->side; i++) {
            float d = t->heights[i] - before[i];
            float dx = (float)(i % t->side) - fx, dz = (float)(i / t->side) - fz;
            // A dig reaches less than two samples from its centre, hence the squared limit of 4.
            if (dx * dx + dz * dz >= 4.0f) {
                EXPECT_EQ(d, 0.0f) << c.what << " far sample " << i;
            }
            if (fabsf(d) > largest) {
                largest = fabsf(d);
                largest_at = i;
            }
            moved += d;
        }
        int centre = (int)fz * t->side + (int)fx;
        if (c.locked) {
            EXPECT_EQ(moved, 0.0f) << c.what;
            EXPECT_EQ(t->heights_changed, 0) << c.what;
        } else {
            // The amount is shared out over the samples in reach, so their changes add up to it,
            // wherever the dig falls between samples.
            EXPECT_NEAR(moved, c.amount, 1e-4f) << c.what;
            EXPECT_EQ(t->heights_changed, 1) << c.what;
            EXPECT_LE(t->min_height, t->heights[largest_at]) << c.what;
            EXPECT_GE(t->max_height, t->heights[largest_at]) << c.what;
            // Between samples the truncated centre need not be the nearest one: (20.65, 30.35)
            // truncates to (20, 30), but (21, 30) is closer.
            if (c.x == 40.0f) {
                EXPECT_EQ(largest_at, centre) << c.what;
            }
        }
        // Dirt tint: the dug sample ends up redder (green and blue drop more).
        const uint8_t *s = t->shading + (size_t)centre * 3, *o = shade + (size_t)centre * 3;
        uint8_t lit[3];
        // Lighting the sample again at its new height separates paint from light: stored byte
        // minus lit byte is the tint alone, even where the dig changed the slope.
        terrain_shade_vertex(t, (int)fx, (int)fz, lit);
        EXPECT_LT((int)s[1] - lit[1], 0) << c.what;
        EXPECT_LE((int)s[1] - lit[1], (int)s[0] - lit[0]) << c.what;
        // Under the lock the slope and its light are unchanged, so the stored byte itself must get
        // darker. After a real dig the new slope could brighten it.
        if (c.locked) {
            EXPECT_LT(s[1], o[1]) << c.what;
        }
        delete[] before;
        delete[] shade;
    }
}

TEST(TerrainDeform, RelitRegionMatchesFreshShading)
{
    terrain *t = rolling(6, 1);
    t->frame_counter = 5;
    terrain_deform(t, 51.0f, 33.0f, 2.0f);
    terrain_deform(t, 52.5f, 34.0f, -1.0f);
    // Digging flags nothing for the compositor.
    EXPECT_EQ(bit(t->block_dirty, 0), 0);
    // Outside the dug samples the relit paint is exactly zero again.
    for (int z = 12; z <= 22; z++)
        for (int x = 21; x <= 31; x++) {
            uint8_t lit[3];
            terrain_shade_vertex(t, x, z, lit);
            const uint8_t *s = t->shading + ((size_t)z * t->side + x) * 3;
            // The digs lie at samples (25.5, 16.5) and (26.25, 17). A radius of 4 around a point
            // between them covers both reaches of 2, so samples beyond it may be relit but carry
            // no tint.
            float dx = x - 25.75f, dz = z - 16.75f;
            if (dx * dx + dz * dz > 16.0f) {
                EXPECT_EQ(memcmp(s, lit, 3), 0) << x << "," << z;
            }
            for (int i = 0; i < 3; i++)
                EXPECT_LE(s[i], lit[i]) << x << "," << z; // tint only darkens
        }
    // Unlike digging, this replaces the paint with plain light and flags the block texture.
    terrain_reshade_rect(t, 20, 10, 32, 24);
    for (int z = 10; z <= 24; z++)
        for (int x = 20; x <= 32; x++) {
            uint8_t lit[3];
            terrain_shade_vertex(t, x, z, lit);
            EXPECT_EQ(memcmp(t->shading + ((size_t)z * t->side + x) * 3, lit, 3), 0);
        }
    EXPECT_EQ(bit(t->block_dirty, 0), 1);
}

TEST(TerrainDeform, BorderSamplesOutsideAreSkipped)
{
    terrain *t = rolling(6, 1);
    float corner = t->heights[0];
    terrain_deform(t, 0.0f, 0.0f, 1.0f);
    EXPECT_GT(t->heights[0], corner);
    // Far outside: nothing within reach, nothing changes.
    terrain *u = rolling(6, 1);
    // Both pointers name current_terrain, so u is the same object set up afresh and the corner dig
    // is gone from it.
    float *copy = new float[u->side * u->side];
    memcpy(copy, u->heights, sizeof(float) * u->side * u->side);
    // 1e30 does not fit in an int and NAN fails every ordered comparison, so neither can be turned
    // into a sample index.
    terrain_deform(u, -100.0f, 1e30f, 1.0f);
    terrain_deform(u, NAN, 3.0f, 1.0f);
    EXPECT_EQ(memcmp(copy, u->heights, sizeof(float) * u->side * u->side), 0);
    EXPECT_EQ(u->heights_changed, 0);
    delete[] copy;
}

TEST(TerrainDeform, PaintAmountOneRestoresLightPlusTarget)
{
    const int targets[][3] = {{0, 0, 0}, {-32, -64, -64}, {40, 5, -7}, {-300, 300, 1}};
    for (const auto &target : targets) {
        terrain *t = rolling(6, 1);
        uint8_t *s = t->shading + ((size_t)20 * t->side + 30) * 3;
        // These bytes differ from the light, so a paint that blended with or added to the old
        // value would show up below.
        s[0] = 7;
        s[1] = 250;
        s[2] = 100; // some earlier paint
        terrain_shade_paint(t, 30, 20, 1.0f, target);
        uint8_t lit[3];
        terrain_shade_vertex(t, 30, 20, lit);
        for (int i = 0; i < 3; i++) {
            // Light plus target is clamped to a byte: with a light of 100, a target of -300 gives
            // 0 and 300 gives 255.
            int want = lit[i] + target[i];
            EXPECT_EQ(s[i], want < 0 ? 0 : want > 255 ? 255 : want) << target[0];
        }
    }
}

TEST(TerrainDeform, DirtyRectFlagsBlocksAndRingStamps)
{
    terrain_first_ring_level = 0;
    const struct {
        int x0, z0, x1, z1;
        int blocks;      // bit mask of the 2 x 2 block textures
        int ring0[4][4]; // expected stamps of level 0 (window at 18, 18)
    } cases[] = {
        {41, 41, 41, 41, 1, {{0}, {0}, {0, 0, 7, 0}, {0}}},
        {40, 41, 40, 41, 1, {{0}, {0}, {0, 7, 7, 0}, {0}}},
        {120, 5, 130, 5, 3, {{0}}},
        {200, 200, -5, -5, 0, {{0}}}, // empty rectangle
    };
    for (const auto &c : cases) {
        terrain *t = rolling(7, 1);
        // A level 0 ring texture spans 2 samples, so the window at 18 covers samples 36 to 44.
        // Sample 41 lies in texture 20, slot 20 - 18 = 2. Sample 40 is the shared edge of textures
        // 19 and 20, so it stamps slots 1 and 2.
        t->camera_cell[0] = t->camera_cell[1] = 40;
        t->frame_counter = 7;
        t->ring_dirty[0][0][0] = 3; // already stamped slots keep their stamp
        // Blocks are 128 samples wide here, so columns 120 to 130 touch blocks 0 and 1, giving
        // mask 3, and miss the ring window.
        ground_set_dirty_rect(t, c.x0, c.z0, c.x1, c.z1);
        int blocks = 0;
        for (int i = 0; i < 4; i++)
            blocks |= bit(t->block_dirty, i) << i;
        EXPECT_EQ(blocks, c.blocks) << c.x0;
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(t->ring_dirty[0][j][i], i + j == 0 ? 3 : c.ring0[j][i])
                    << c.x0 << " slot " << i << "," << j;
    }
}

TEST(TerrainDeform, GlModesGoThroughLowDetailTextures)
{
    terrain *t = rolling(9, 2); // 3 x 3 low-detail textures, 8 x 8 blocks
    ASSERT_EQ(t->low_detail_count, 3);
    // In this mode a change first flags the low-detail texture, and the blocks stay clean until
    // that texture is refreshed. Column 450 lies just past 448, where texture 1 begins, so bit 1
    // is set.
    ground_set_dirty_rect(t, 450, 10, 460, 20);
    EXPECT_EQ(t->low_detail_dirty[0], 1 << 1);
    EXPECT_EQ(t->block_dirty[0], 0);
    // The refresh passes the change on for the whole area of the texture, so this small rectangle
    // dirties 5 x 4 blocks.
    ground_refresh_low_detail(t, 1);
    EXPECT_EQ(t->low_detail_dirty[0], 0);
    // Blocks (448 >> 7) .. (896 >> 7) of rows 0 .. 3 are now dirty.
    for (int z = 0; z < 8; z++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(bit(t->block_dirty, z * 8 + x), x >= 3 && x <= 7 && z <= 3) << x << "," << z;
    terrain_free(t);
}

} // namespace
