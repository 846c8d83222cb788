// Small textures of the track scenery: roost particles, ground decals, lens
// flare elements, trees and bushes, and the flaggers' poses.
#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_files.h"

#include <math.h>

// Paints small RGBA pictures and appends them as PNG data to the caller's buffer. A maker starts
// from a canvas of alpha 0, fills it from distance formulas and noise or with the paint helpers,
// and ends in db_finish_rgba. That call encodes first and frees the canvas second, even when
// encoding fails, so the canvas must not be touched afterwards; its return value is the encoder's
// result. Noise seeds are fixed numbers, and only the flagger maker reads its int argument.
static int db_finish_rgba(db_canvas *c, db_buf *out)
{
    int ok = db_canvas_png_rgba(c, out);
    db_canvas_free(c);
    return ok;
}

// A speckled clod, light grey so the tile's roost colour tints it.
int db_make_roost_png(db_buf *out, int)
{
    const int S = 32;
    db_canvas c = db_canvas_make(S, S, db_rgba{1, 1, 1, 0});
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float dx = (x + 0.5f - S / 2.0f) / (S / 2.0f), dy = (y + 0.5f - S / 2.0f) / (S / 2.0f);
            // The distance is scaled so that 1 is the middle of a side. Noise shifts it before the
            // alpha test, which makes the outline ragged instead of round.
            float r = sqrtf(dx * dx + dy * dy) + (db_noise(x / 3.0f, y / 3.0f, 5, 0) - 0.5f) * 0.5f;
            // Solid up to 0.55, then a linear fade to nothing at 0.95: a distance of 0.75 gives
            // alpha 0.5.
            float a = r < 0.55f ? 1 : (r < 0.95f ? (0.95f - r) / 0.4f : 0);
            float g = 0.75f + 0.25f * db_noise(x / 2.0f, y / 2.0f, 6, 0);
            c.px[y * S + x] = db_rgba{g, g, g, a};
        }
    return db_finish_rgba(&c, out);
}

// The finish line: white paint, a little worn.
int db_make_decal_finish_png(db_buf *out, int)
{
    db_canvas c = db_canvas_make(64, 16, db_rgba{1, 1, 1, 0});
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 64; x++) {
            float wear = db_noise(x / 2.5f, y / 2.5f, 13, 0);
            // The two outermost rows on each long side keep 0.4 of their alpha: 0.36 where the
            // paint is whole and 0.12 where it is worn.
            float edge = (y < 2 || y > 13) ? 0.4f : 1;
            c.px[y * 64 + x] = db_rgba{0.95f, 0.95f, 0.92f, edge * (wear > 0.25f ? 0.9f : 0.3f)};
        }
    return db_finish_rgba(&c, out);
}

// Two wheel ruts running along the texture's width (the decal's direction).
int db_make_decal_ruts_png(db_buf *out, int)
{
    const int S = 64;
    // The background has the ruts' own brown, so only alpha changes across the picture and
    // filtering brings in no foreign colour at the edges.
    db_canvas c = db_canvas_make(S, S, db_rgba{0.2f, 0.13f, 0.08f, 0});
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float v = (y + 0.5f) / S;
            float rut = 0;
            for (int k = 0; k < 2; k++) {
                // Distance from the rut's wavering centre line, at 0.35 or 0.65 of the height, in
                // units of the rut's half width. The value 1 lies about 4.5 pixels from the
                // centre, and 1 - d * d rounds the profile between.
                float d = fabsf(v - (0.35f + 0.3f * k) - 0.04f * sinf(x * 0.1f + k)) / 0.07f;
                if (d < 1)
                    rut = fmaxf(rut, 1 - d * d);
            }
            // Integer division makes a checker of 3 x 3 pixel blocks: the block at the origin gets
            // 0.7, the one beside it 1.
            float knobs = (x / 3 + y / 3) % 2 ? 1.0f : 0.7f;
            // Close to 0 at both ends of the width and 1 in the middle, so a laid decal has no
            // cut-off ends.
            float fade = sinf(3.14159265f * (x + 0.5f) / S);
            c.px[y * S + x] = db_rgba{0.2f, 0.13f, 0.08f, rut * knobs * fade * 0.45f};
        }
    return db_finish_rgba(&c, out);
}

// Flare elements: white, their alpha the brightness (drawn additively).
static int db_flare(db_buf *out, float (*profile)(float r))
{
    // The profile receives 0 at the centre and 1 at the middle of a side. The corners lie near
    // 1.41, so a profile has to return 0 from 1 outward or the square shape shows.
    const int S = 64;
    db_canvas c = db_canvas_make(S, S, db_rgba{1, 1, 1, 0});
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float dx = (x + 0.5f) / (S / 2.0f) - 1, dy = (y + 0.5f) / (S / 2.0f) - 1;
            float a = profile(sqrtf(dx * dx + dy * dy));
            c.px[y * S + x] = db_rgba{1, 1, 1, a < 0 ? 0 : (a > 1 ? 1 : a)};
        }
    return db_finish_rgba(&c, out);
}
// The test for 1 must come first: powf of a negative base with a fractional exponent is NaN, which
// the clamp in db_flare would let through.
static float db_glow(float r) { return r >= 1 ? 0 : powf(1 - r, 2.2f); }
// Flat 0.6 out to 0.8, then a linear fall: 0.9 gives 0.3.
static float db_disc(float r) { return r < 0.8f ? 0.6f : (r < 1 ? 0.6f * (1 - r) / 0.2f : 0); }
// Peaks at 0.7 on radius 0.8 and reaches 0 at 0.65 and 0.95, inside the picture's edge.
static float db_ring(float r)
{
    return fabsf(r - 0.8f) < 0.15f ? 0.7f * (1 - fabsf(r - 0.8f) / 0.15f) : 0;
}
int db_make_flare_glow_png(db_buf *out, int) { return db_flare(out, db_glow); }
int db_make_flare_disc_png(db_buf *out, int) { return db_flare(out, db_disc); }
int db_make_flare_ring_png(db_buf *out, int) { return db_flare(out, db_ring); }

// Foliage: leaf clumps of noisy greens over a trunk, standing on the bottom
// edge of the picture.
static void db_leaves(db_canvas *c, float cx, float cy, float rx, float ry, uint32_t seed)
{
    for (int y = (int)(cy - ry); y < (int)(cy + ry) + 1; y++)
        for (int x = (int)(cx - rx); x < (int)(cx + rx) + 1; x++) {
            // A clump's box may pass the canvas: the first one of the bush reaches row 64 of a
            // picture 64 rows high.
            if (x < 0 || y < 0 || x >= c->w || y >= c->h)
                continue;
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            float edge =
                sqrtf(dx * dx + dy * dy) + (db_fbm(x / 6.0f, y / 6.0f, seed, 3, 0) - 0.5f) * 0.6f;
            if (edge > 1)
                continue;
            // dx and dy are negative to the left and above, so subtracting them lights the clump
            // from the upper left.
            float shade =
                0.55f + 0.45f * db_noise(x / 2.5f, y / 2.5f, seed + 1, 0) - 0.25f * dy - 0.15f * dx;
            // Full strength up to 0.9, then a short fade that softens the rim: 0.95 gives 0.5.
            db_blend(c, x, y, db_rgb(0.16f * shade, 0.36f * shade, 0.12f * shade),
                     edge > 0.9f ? (1 - edge) * 10 : 1);
        }
}

int db_make_tree1_png(db_buf *out, int)
{ // a broad leafy tree
    db_canvas c = db_canvas_make(128, 256, db_rgba{0.2f, 0.3f, 0.1f, 0});
    // Trunk and branches go first so that the leaf clumps cover their upper ends.
    db_paint_rect(&c, 58, 150, 70, 256, db_rgb(0.3f, 0.22f, 0.15f));
    db_paint_line(&c, 64, 180, 40, 120, 5, db_rgb(0.3f, 0.22f, 0.15f));
    db_paint_line(&c, 64, 170, 92, 110, 5, db_rgb(0.3f, 0.22f, 0.15f));
    db_leaves(&c, 64, 95, 60, 85, 61);
    db_leaves(&c, 36, 120, 30, 36, 62);
    db_leaves(&c, 94, 115, 30, 38, 63);
    return db_finish_rgba(&c, out);
}

int db_make_tree2_png(db_buf *out, int)
{ // a conifer: stacked tiers
    db_canvas c = db_canvas_make(128, 256, db_rgba{0.1f, 0.25f, 0.1f, 0});
    db_paint_rect(&c, 60, 200, 68, 256, db_rgb(0.28f, 0.2f, 0.13f));
    // Tiers are 60 high but start only 32 apart, so each overlaps the one above by 28 and is
    // painted over it. The last spans rows 170 to 230 with a half width of 59, still inside the
    // 128 columns.
    for (int k = 0; k < 6; k++) {
        float top = 10 + k * 32, bottom = top + 60, half = 14 + k * 9;
        float tri[6] = {64, top, 64 - half, bottom, 64 + half, bottom};
        float g = 0.75f + 0.08f * (k % 2);
        db_paint_polygon(&c, tri, 3, db_rgb(0.1f * g, 0.3f * g, 0.14f * g));
    }
    for (int y = 0; y < 256; y++) // needles: darken speckles inside the tiers
        for (int x = 0; x < 128; x++) {
            db_rgba *p = &c.px[y * 128 + x];
            // Skips the empty background, and from row 230 down the bare trunk below the last
            // tier.
            if (p->a > 0 && y < 230) {
                float n = 0.7f + 0.5f * db_noise(x / 2.0f, y / 2.0f, 71, 0);
                p->r *= n, p->g *= n, p->b *= n;
            }
        }
    return db_finish_rgba(&c, out);
}

int db_make_bush1_png(db_buf *out, int)
{
    db_canvas c = db_canvas_make(128, 64, db_rgba{0.2f, 0.3f, 0.1f, 0});
    db_leaves(&c, 40, 40, 36, 24, 81);
    db_leaves(&c, 84, 38, 40, 26, 82);
    db_leaves(&c, 64, 30, 30, 22, 83);
    return db_finish_rgba(&c, out);
}

// Flaggers: a marshal in an orange vest, 64 x 128, feet on the bottom edge.
// The pose table says where the arms point and what they hold.
enum { DB_HOLD_NONE, DB_HOLD_BOARD, DB_HOLD_FLAG, DB_HOLD_CHECKERED, DB_HOLD_TWO_FLAGS };
struct db_flagger_pose {
    // Positive angles swing either arm away from the body, because the left hand subtracts the
    // sine and the right hand adds it. 3.0 is almost straight up.
    float arm_l, arm_r; // arm angles from straight down, radians (right arm holds)
    float stride;       // leg spread
    int hold;
    // Used for the flag in the right hand; boards and the chequered flag ignore it.
    float r, g, b;    // flag colour
    float board_tilt; // board turned toward edge-on (0 facing, 1 edge-on)
};

// The row number is the pose argument of db_make_flagger_png, which indexes without a range check:
// callers must pass 0 to 8, and reordering rows changes which picture each number gives.
static const db_flagger_pose db_flagger_poses[] = {
    {0.3f, 3.0f, 0, DB_HOLD_BOARD, 1, 1, 1, 0},              // 0 board up
    {0.3f, 2.6f, 0, DB_HOLD_BOARD, 1, 1, 1, 0.8f},           // 1 board turned
    {0.2f, 0.6f, 0, DB_HOLD_BOARD, 1, 1, 1, 0.3f},           // 2 board down
    {-0.4f, 0.5f, 1, DB_HOLD_BOARD, 1, 1, 1, 0.9f},          // 3 walking off
    {0.15f, 0.15f, 0, DB_HOLD_NONE, 0, 0, 0, 0},             // 4 standing
    {2.5f, 2.5f, 0, DB_HOLD_TWO_FLAGS, 0.1f, 0.7f, 0.2f, 0}, // 5 crossed flags: half way
    {0.2f, 2.8f, 0, DB_HOLD_FLAG, 0.97f, 0.97f, 0.97f, 0},   // 6 white flag: last lap
    {0.2f, 2.8f, 0, DB_HOLD_CHECKERED, 0, 0, 0, 0},          // 7 chequered flag
    {0.2f, 2.5f, 0.3f, DB_HOLD_FLAG, 1.0f, 0.85f, 0.05f, 0}, // 8 yellow flag: danger
};

// dir leans the 20 pixel stick from straight up, positive to the right, and the cloth hangs from
// its tip.
static void db_flag(db_canvas *c, float hx, float hy, float dir, db_flagger_pose p, int checkered)
{
    float tipx = hx + sinf(dir) * 20, tipy = hy - cosf(dir) * 20;
    db_paint_line(c, hx, hy, tipx, tipy, 1.5f, db_rgb(0.3f, 0.25f, 0.2f));
    for (int j = 0; j < 16; j++)
        for (int i = 0; i < 22; i++) {
            int dark = checkered ? ((i / 5 + j / 5) % 2) : 0;
            db_rgba col = checkered
                              ? (dark ? db_rgb(0.05f, 0.05f, 0.05f) : db_rgb(0.95f, 0.95f, 0.95f))
                              : db_rgb(p.r, p.g, p.b);
            // Cloth runs from the tip toward the middle column. In pose 7 the tip is near x = 53,
            // so it covers about 31 to 53; flown outward it would leave the 64 pixel picture.
            float wave = 1.5f * sinf(i * 0.4f),
                  fx = tipx > 32 ? tipx - i - 1 : tipx + i; // fly inward
            db_paint_rect(c, fx, tipy + j + wave, fx + 1, tipy + j + 1 + wave, col);
        }
}

int db_make_flagger_png(db_buf *out, int pose)
{
    const db_flagger_pose p = db_flagger_poses[pose];
    db_canvas c = db_canvas_make(64, 128, db_rgba{0.5f, 0.5f, 0.5f, 0});
    db_rgba skin = db_rgb(0.85f, 0.66f, 0.5f), vest = db_rgb(0.98f, 0.45f, 0.05f),
            pants = db_rgb(0.15f, 0.17f, 0.25f);
    float hip_y = 74, sh_y = 42;
    // legs
    db_paint_line(&c, 30, hip_y, 30 - p.stride * 9, 124, 7, pants);
    db_paint_line(&c, 34, hip_y, 34 + p.stride * 9, 124, 7, pants);
    db_paint_rect(&c, 24 - p.stride * 9, 121, 33 - p.stride * 9, 127, db_rgb(0.1f, 0.08f, 0.06f));
    db_paint_rect(&c, 31 + p.stride * 9, 121, 40 + p.stride * 9, 127, db_rgb(0.1f, 0.08f, 0.06f));
    // body and head
    db_paint_rect(&c, 24, sh_y, 40, hip_y + 2, vest);
    db_paint_rect(&c, 24, 60, 40, 63, db_rgb(0.9f, 0.9f, 0.3f));
    db_paint_circle(&c, 32, 33, 7, skin);
    db_paint_ellipse(&c, 32, 28, 8, 4, db_rgb(0.1f, 0.1f, 0.4f)); // cap
    // arms: left (viewer's left) and the holding right arm
    float lx = 25 - sinf(p.arm_l) * 20, ly = sh_y + 2 + cosf(p.arm_l) * 20;
    // Rows grow downward, so the cosine is added: arm_r = 3.0 puts the hand near (42, 24), above
    // the shoulder.
    float rx = 39 + sinf(p.arm_r) * 20, ry = sh_y + 2 + cosf(p.arm_r) * 20;
    db_paint_line(&c, 25, sh_y + 2, lx, ly, 5, vest);
    db_paint_line(&c, 39, sh_y + 2, rx, ry, 5, vest);
    db_paint_circle(&c, lx, ly, 2.5f, skin);
    db_paint_circle(&c, rx, ry, 2.5f, skin);
    switch (p.hold) {
    case DB_HOLD_BOARD: {
        // Half the board's width: 11 when facing, about 3.5 at tilt 0.8.
        float w = 11 * (1 - 0.85f * p.board_tilt);
        db_paint_rect(&c, rx - w, ry - 16, rx + w, ry, db_rgb(0.96f, 0.96f, 0.94f));
        // A board turned further is too narrow for the dark panel: at tilt 0.9 w is about 2.6, and
        // the 3 pixel margins would swap its left and right sides.
        if (p.board_tilt < 0.5f)
            db_paint_rect(&c, rx - w + 3, ry - 12, rx + w - 3, ry - 4, db_rgb(0.1f, 0.1f, 0.1f));
        break;
    }
    case DB_HOLD_FLAG: db_flag(&c, rx, ry, 0.4f, p, 0); break;
    case DB_HOLD_CHECKERED: db_flag(&c, rx, ry, 0.4f, p, 1); break;
    case DB_HOLD_TWO_FLAGS:
        // Both sticks lean inward, with tips near x = 41 and 23, so the cloths overlap. The white
        // one is painted last and lies on top.
        db_flag(&c, rx, ry, -0.5f, p, 0);
        db_flag(&c, lx, ly, 0.5f, db_flagger_pose{0, 0, 0, 0, 0.95f, 0.95f, 0.95f, 0}, 0);
        break;
    }
    return db_finish_rgba(&c, out);
}
