// Bike parts, wheels, their textures and the bike's collision shapes.
#include "tools/databuilder/db_bike.h"

#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_font.h"
#include "tools/databuilder/db_model.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

// Turns constants into the bytes of bike models, wheel models, their textures and collision
// shapes, each entry point filling one db_buf from a packed integer argument. Frame, fork and
// swingarm parts are laid out in shared bike coordinates (x to the right, y up, z to the rear),
// then moved so that their own body's rest position is the origin. Detail level 0 is the finest;
// higher levels drop parts and tube sides. The meshes pick their colours by texture rectangles
// that must agree with the cells painted by the PNG functions further down. A bike is known by its
// index in the prefix table, so the order of the names is part of the argument encoding.
static const char *const db_prefixes[DB_BIKE_PREFIXES] = {
    "crf450", "kx450f", "rmz450", "yz450f", "450sxf", "350sxf", "250sx", "cr250", "kx250", "rm250",
    "yz250",  "crf250", "kx250f", "rmz250", "yz250f", "cr125",  "kx125", "rm125", "yz125", "125sx",
};

// Returns null for an index outside the table, so a caller can walk upwards until it gets null.
const char *db_bike_prefix(int i) { return i >= 0 && i < DB_BIKE_PREFIXES ? db_prefixes[i] : 0; }

// Rest positions of the bodies (the bike table's, equal in every row).
static const float DB_FRONT_AXLE[3] = {0, 1.09f, 1.11f};
static const float DB_REAR_AXLE[3] = {0, 1.04f, 6.0f};
// Origin of the frame mesh, the side plates and the frame's collision spheres; all three subtract
// it, so they stay lined up when it changes.
static const float DB_FRAME_POS[3] = {0, 1.98f, 3.6f};
// Both the origin of the upper fork body and the upper of the two points that define the steering
// axis, so moving it also tilts the fork.
static const float DB_STEERING_POS[3] = {0, 2.9f, 2.16f};
static const float DB_FORK_LOWER_POS[3] = {0, 1.77f, 1.59f};
static const float DB_SWINGARM_POS[3] = {0, 1.34f, 4.99f};
// Distance between the two fork legs; each leg uses half of it with a sign, which puts them at x =
// -0.417 and 0.417.
static const float DB_FORK_SPACING = 0.833333f;

// Texture atlas regions of a bike texture (256 x 256).
static const db_uv_rect DB_PLASTIC = {0.02f, 0.02f, 0.23f, 0.23f};
// The atlas is a grid of 64-pixel cells and each rectangle keeps 0.02 (about 5 pixels) away from
// the cell's border, so that texture filtering does not pull in the neighbour's colour.
static const db_uv_rect DB_WHITE = {0.27f, 0.02f, 0.48f, 0.23f};
static const db_uv_rect DB_BLACK = {0.52f, 0.02f, 0.73f, 0.23f};
static const db_uv_rect DB_METAL = {0.77f, 0.02f, 0.98f, 0.23f};
static const db_uv_rect DB_ENGINE = {0.02f, 0.27f, 0.23f, 0.48f};
static const db_uv_rect DB_SEAT = {0.27f, 0.27f, 0.48f, 0.48f};
static const db_uv_rect DB_PIPE = {0.52f, 0.27f, 0.73f, 0.48f};
static const db_uv_rect DB_ANODIZED = {0.77f, 0.27f, 0.98f, 0.48f};
// Spans the whole third row of the atlas, because the swoosh and the model name run across its
// full width.
static const db_uv_rect DB_GRAPHICS = {0.01f, 0.51f, 0.99f, 0.74f};
static const db_uv_rect DB_SPRING = {0.02f, 0.77f, 0.23f, 0.98f};

static void db_steering_axis(float a[3])
{
    // The direction goes from the lower fork body to the steering body, up and to the rear: (0,
    // 1.13, 0.57) divided by its length 1.266 gives about (0, 0.893, 0.450).
    float d[3] = {DB_STEERING_POS[0] - DB_FORK_LOWER_POS[0],
                  DB_STEERING_POS[1] - DB_FORK_LOWER_POS[1],
                  DB_STEERING_POS[2] - DB_FORK_LOWER_POS[2]};
    float l = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; i++)
        a[i] = d[i] / l;
}

static void db_along(float out[3], const float p[3], const float a[3], float t, float dx)
{
    // The offset t is a distance because a has unit length: 0.6 along the steering axis from the
    // front axle (y 1.09, z 1.11) lands at about y 1.626, z 1.380.
    for (int i = 0; i < 3; i++)
        out[i] = p[i] + a[i] * t;
    // Added after the walk along the axis, so one axis serves both fork legs.
    out[0] += dx;
}

// Shorthand builders in bike coordinates; mirrored ones add the part on
// both sides (x and -x).
static void db_box(db_mesh *m, float x0, float y0, float z0, float x1, float y1, float z1,
                   db_uv_rect uv)
{
    const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    db_prim_box(m, lo, hi, uv);
}
static void db_box_both(db_mesh *m, float x0, float y0, float z0, float x1, float y1, float z1,
                        db_uv_rect uv)
{
    db_box(m, x0, y0, z0, x1, y1, z1, uv);
    // Negating x also swaps which end is the smaller, so the bounds change places: 0.26 to 0.42
    // becomes -0.42 to -0.26 and the low corner stays low.
    db_box(m, -x1, y0, z0, -x0, y1, z1, uv);
}
static void db_tube(db_mesh *m, const float a[3], const float b[3], float r0, float r1, int seg,
                    db_uv_rect uv)
{
    // Several parts use this cylinder at the near levels and the plain db_prim_tube farther out,
    // for the same end points and radii.
    db_prim_cylinder(m, a, b, r0, r1, seg, uv);
}
// A polyline of open tubes through n points, on both sides when mirror; the
// joints are left unrounded (a few sides of kink are not seen).
static void db_tubes(db_mesh *m, const float (*p)[3], int n, float r, int seg, int mirror,
                     db_uv_rect uv)
{
    // n points give n - 1 tubes, so a caller can cut off the end of a path by passing a smaller n
    // than the array holds.
    for (int i = 0; i + 1 < n; i++) {
        db_prim_tube(m, p[i], p[i + 1], r, r, seg, uv);
        if (mirror) {
            // The far side is built anew from mirrored end points; negating x in finished
            // triangles would turn their winding round. A path on the centre line must pass mirror
            // 0, or its tubes would be added twice in the same place.
            float a[3] = {-p[i][0], p[i][1], p[i][2]},
                  b[3] = {-p[i + 1][0], p[i + 1][1], p[i + 1][2]};
            db_prim_tube(m, a, b, r, r, seg, uv);
        }
    }
}

static void db_relative_to(db_mesh *m, const float origin[3])
{
    // No rotation, only a shift by minus the origin: a seat corner at y 3.2 ends at 1.22 in the
    // frame body. Call it once and after the last part is added, since anything added later would
    // stay in bike coordinates.
    db_xform x = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-origin[0], -origin[1], -origin[2]}};
    db_mesh_transform(m, 0, &x);
}

// Four-strokes are the "crf" and "rmz" models and every name ending in "f".
static int db_two_stroke(int prefix)
{
    // The prefix must be a valid table index, as it is not checked here. "cr250" is a two-stroke
    // because its third letter is not f, "crf250" matches the first test, and "kx250f" is caught
    // by its last letter.
    const char *p = db_prefixes[prefix];
    return !(strncmp(p, "crf", 3) == 0 || strncmp(p, "rmz", 3) == 0 || p[strlen(p) - 1] == 'f');
}

// Sides of the frame, fork and swingarm tubes at each detail level; the
// part builders also drop their small parts level by level.
static const int DB_TUBE_SIDES[DB_LEVELS] = {8, 5, 4, 3};
// Segments and rings of the tank.
static const int DB_TANK[DB_LEVELS][2] = {{12, 5}, {8, 4}, {6, 3}, {4, 2}};

// The rear fender: a plastic tail rising and narrowing behind the seat, with
// turned-down edges near; one flat strip far away.
static void db_rear_fender(db_mesh *m, int level)
{
    // Three stations from the seat to the tail, with position, height and half width; the strips
    // join neighbouring stations.
    const float fz[3] = {5.4f, 6.3f, 7.15f}, fy[3] = {3.42f, 3.5f, 3.64f},
                fw[3] = {0.3f, 0.26f, 0.17f};
    // A step of 2 at the last level joins station 0 directly to station 2, so one quad replaces
    // two and the fender keeps its full length.
    int step = level < 3 ? 1 : 2;
    for (int k = 0; k + step <= 2; k += step) {
        int j = k + step;
        const float a0[3] = {fw[k], fy[k], fz[k]}, a1[3] = {-fw[k], fy[k], fz[k]};
        const float a2[3] = {-fw[j], fy[j], fz[j]}, a3[3] = {fw[j], fy[j], fz[j]};
        db_prim_quad(m, a3, a2, a1, a0, DB_PLASTIC, 1);
        // The level test sits in the loop condition, so from level 2 on neither side gets an edge.
        for (int sd = -1; sd <= 1 && level < 2; sd += 2) {
            const float e0[3] = {sd * fw[k], fy[k], fz[k]}, e1[3] = {sd * fw[j], fy[j], fz[j]};
            const float e2[3] = {sd * fw[j], fy[j] - 0.12f, fz[j]},
                        e3[3] = {sd * fw[k], fy[k] - 0.16f, fz[k]};
            db_prim_quad(m, e0, e1, e2, e3, DB_PLASTIC, 1);
        }
    }
}

// The exhaust on the right side: an expansion chamber for a two-stroke, a
// header pipe for a four-stroke; far away only the silencer.
static void db_exhaust(db_mesh *m, int prefix, int level)
{
    int seg = DB_TUBE_SIDES[level];
    if (db_two_stroke(prefix)) {
        const float c0[3] = {0.12f, 2.0f, 2.78f}, c1[3] = {0.3f, 1.6f, 3.0f},
                    c2[3] = {0.36f, 1.72f, 3.75f};
        const float c3[3] = {0.4f, 2.35f, 4.5f}, s0[3] = {0.42f, 2.5f, 4.6f},
                    s1[3] = {0.45f, 2.95f, 6.1f};
        // Each cone starts with the radius the one before it ended with (0.08, 0.14, 0.2, back to
        // 0.08), which keeps the chamber's outline unbroken at the joints.
        if (level < 3) {
            db_prim_tube(m, c0, c1, 0.08f, 0.14f, seg, DB_PIPE);
            db_prim_tube(m, c1, c2, 0.14f, 0.2f, seg, DB_PIPE);
            db_prim_tube(m, c2, c3, 0.2f, 0.08f, seg, DB_PIPE);
        }
        if (level < 2)
            db_tube(m, s0, s1, 0.14f, 0.13f, seg, DB_METAL);
        else
            db_prim_tube(m, s0, s1, 0.14f, 0.13f, seg, DB_METAL);
    } else {
        const float hp[4][3] = {{0.12f, 2.25f, 2.78f},
                                {0.3f, 1.78f, 2.95f},
                                {0.38f, 1.62f, 3.8f},
                                {0.4f, 2.35f, 4.75f}};
        // Level 2 passes only two of the four points, leaving the short first run down from the
        // cylinder; level 3 has no header pipe.
        if (level < 3)
            db_tubes(m, hp, level < 2 ? 4 : 2, 0.07f, seg, 0, DB_PIPE);
        const float s0[3] = {0.42f, 2.48f, 4.85f}, s1[3] = {0.45f, 3.02f, 6.55f};
        if (level < 2)
            db_tube(m, s0, s1, 0.17f, 0.15f, seg, DB_METAL);
        else
            db_prim_tube(m, s0, s1, 0.17f, 0.15f, seg, DB_METAL);
    }
}

static void db_frame_mesh(db_mesh *m, int prefix, int level)
{
    int seg = DB_TUBE_SIDES[level];
    float a[3];
    db_steering_axis(a);
    float h0[3], h1[3];
    // The head tube reaches 0.32 below and 0.16 above the steering position along the tilted axis.
    db_along(h0, DB_STEERING_POS, a, -0.32f, 0);
    db_along(h1, DB_STEERING_POS, a, 0.16f, 0);
    db_prim_tube(m, h0, h1, 0.11f, 0.11f, seg, DB_METAL); // steering head
    const float spar[4][3] = {
        {0.15f, 2.9f, 2.3f}, {0.3f, 3.02f, 3.9f}, {0.33f, 2.2f, 4.25f}, {0.33f, 1.58f, 4.17f}};
    // The farthest level stops after three points and so loses the lowest piece of each spar.
    db_tubes(m, spar, level < 3 ? 4 : 3, 0.07f, seg, 1, DB_METAL);
    const float down[2][3] = {{0, 2.62f, 2.1f}, {0, 1.25f, 2.72f}};
    // This tube lies at x = 0, so it is not mirrored.
    db_tubes(m, down, 2, 0.075f, seg, 0, DB_METAL);
    if (level < 2) {
        const float cradle[4][3] = {{0.16f, 1.25f, 2.72f},
                                    {0.2f, 0.74f, 3.02f},
                                    {0.2f, 0.72f, 3.95f},
                                    {0.3f, 1.45f, 4.15f}};
        db_tubes(m, cradle, 4, 0.06f, seg, 1, DB_METAL);
    }
    if (level < 1) {
        const float sub[2][3] = {{0.25f, 3.02f, 3.9f}, {0.2f, 3.28f, 5.9f}};
        const float sub2[2][3] = {{0.3f, 2.3f, 4.3f}, {0.2f, 3.22f, 5.6f}};
        db_tubes(m, sub, 2, 0.045f, seg, 1, DB_METAL);
        db_tubes(m, sub2, 2, 0.045f, seg, 1, DB_METAL);
    }
    // engine: crankcase, cylinder and head, covers, skid plate
    int two = db_two_stroke(prefix);
    db_box(m, -0.3f, 0.8f, 3.0f, 0.3f, 1.72f, 4.05f, DB_ENGINE);
    // A four-stroke's cylinder block is 0.2 taller (top at 2.55 instead of 2.35).
    db_box(m, -0.22f, 1.6f, 2.85f, 0.22f, two ? 2.35f : 2.55f, 3.45f, DB_ENGINE);
    if (level < 1) {
        for (int k = 0; k < 4; k++) { // cooling fins
            // The fins start at 1.75, 1.90, 2.05 and 2.20, so the top one ends at 2.25 and fits
            // under the lower two-stroke cylinder as well. They stand 0.05 out from the block on
            // each side.
            float y = 1.75f + k * 0.15f;
            db_box(m, -0.27f, y, 2.8f, 0.27f, y + 0.05f, 3.5f, DB_ENGINE);
        }
        // The centres lie 0.01 outside the crankcase sides at x = 0.3 and -0.3, so about half of
        // each flat ellipsoid is buried and the rest bulges out as a cover.
        const float cc[3] = {0.31f, 1.28f, 3.55f}, cr[3] = {0.07f, 0.32f, 0.32f};
        db_prim_ellipsoid(m, cc, cr, seg, 3, DB_METAL);
        const float ic[3] = {-0.31f, 1.3f, 3.4f}, ir[3] = {0.06f, 0.27f, 0.27f};
        db_prim_ellipsoid(m, ic, ir, seg, 3, DB_ENGINE);
    }
    if (level < 2)
        db_box(m, -0.3f, 0.68f, 2.95f, 0.3f, 0.8f, 4.0f, DB_METAL);
    // radiators with their shrouds, tank, seat, fenders and side panels
    if (level < 3)
        db_box_both(m, 0.26f, 1.95f, 2.5f, 0.42f, 2.85f, 2.9f, DB_BLACK);
    // The shrouds are kept at every level; they carry the bike's graphics strip. Their inner face
    // at 0.42 meets the radiator's outer face.
    db_box_both(m, 0.42f, 2.25f, 2.3f, 0.49f, 3.2f, 3.55f, DB_GRAPHICS);
    const float tc[3] = {0, 3.12f, 3.15f}, tr[3] = {0.43f, 0.3f, 0.72f};
    db_prim_ellipsoid(m, tc, tr, DB_TANK[level][0], DB_TANK[level][1], DB_PLASTIC);
    db_box(m, -0.27f, 3.2f, 3.6f, 0.27f, 3.48f, 5.75f, DB_SEAT);
    if (level < 2)
        db_box(m, -0.22f, 3.28f, 3.2f, 0.22f, 3.44f, 3.7f, DB_SEAT);
    db_rear_fender(m, level);
    db_box_both(m, 0.25f, 2.6f, 4.45f, 0.34f, 3.3f, 5.6f, DB_PLASTIC);
    if (level < 2)
        db_box(m, -0.24f, 2.5f, 4.3f, 0.24f, 3.15f, 5.2f, DB_BLACK); // air box
    db_exhaust(m, prefix, level);
    // rear shock, pegs and levers
    if (level < 2) {
        const float k0[3] = {0, 3.0f, 4.35f}, k1[3] = {0, 2.05f, 4.6f};
        db_prim_tube(m, k0, k1, 0.12f, 0.12f, seg, DB_SPRING);
    }
    if (level < 3)
        db_box_both(m, 0.38f, 1.38f, 4.1f, 0.72f, 1.46f, 4.28f, DB_METAL);
    if (level < 1) {
        db_box(m, 0.35f, 1.3f, 3.5f, 0.42f, 1.38f, 4.15f, DB_METAL);
        db_box(m, -0.42f, 1.45f, 3.6f, -0.35f, 1.53f, 4.1f, DB_METAL);
    }
    // Must stay last: every part above, including the fender and the exhaust, is given in bike
    // coordinates.
    db_relative_to(m, DB_FRAME_POS);
}

static void db_stanchions(db_mesh *m, float r, int seg)
{
    float a[3];
    db_steering_axis(a);
    // Each tube begins 0.6 up from the front axle, inside the lower leg, which has a larger radius
    // and reaches to 1.45. Its open lower end is therefore hidden.
    for (int s = -1; s <= 1; s += 2) {
        float p0[3], p1[3];
        db_along(p0, DB_FRONT_AXLE, a, 0.6f, s * DB_FORK_SPACING / 2);
        db_along(p1, DB_STEERING_POS, a, 0.5f, s * DB_FORK_SPACING / 2);
        db_prim_tube(m, p0, p1, r, r, seg, DB_METAL);
    }
}

// Strips of the front fender's arc at each level.
static const int DB_FENDER_STRIPS[DB_LEVELS] = {6, 4, 2, 1};

// Risers, bar and grips: the grips end where the rider's hands go; far
// away one straight bar from grip to grip.
static void db_handlebar(db_mesh *m, const float uc[3], int level)
{
    // From level 2 on a single three-sided tube stands for bar, risers and grips, and the clamp
    // position uc is not used.
    if (level >= 2) {
        const float g0[3] = {-1.14f, 4.05f, 2.918f}, g1[3] = {1.14f, 4.05f, 2.918f};
        db_prim_tube(m, g0, g1, 0.05f, 0.05f, 3, DB_BLACK);
        return;
    }
    int seg = level ? 3 : 4;
    for (int s = -1; s <= 1; s += 2) {
        // The risers start at the upper clamp's centre, so they follow the clamp when the steering
        // axis changes; the bar and grips are at fixed positions.
        const float r0[3] = {s * 0.15f, uc[1] + 0.05f, uc[2] + 0.02f},
                    r1[3] = {s * 0.15f, 3.88f, 2.78f};
        db_prim_tube(m, r0, r1, 0.05f, 0.05f, seg, DB_METAL);
        const float bar[3][3] = {
            {0, 3.92f, 2.8f}, {s * 0.5f, 3.96f, 2.83f}, {s * 1.1f, 4.045f, 2.913f}};
        db_tubes(m, bar, 3, 0.04f, seg, 0, DB_METAL);
        // The grip starts at 0.8 and ends at 1.14, past the bar's end at 1.1, so it covers the
        // open end of the bar.
        const float g0[3] = {s * 0.8f, 4.0f, 2.87f}, g1[3] = {s * 1.14f, 4.05f, 2.918f};
        if (level)
            db_prim_tube(m, g0, g1, 0.07f, 0.07f, seg + 1, DB_BLACK);
        else
            db_tube(m, g0, g1, 0.07f, 0.07f, 6, DB_BLACK);
        // The x bounds are chosen by side rather than multiplied by s, so that the smaller one
        // comes first on the left too (-0.9 to -0.55).
        if (!level)
            db_box(m, s > 0 ? 0.55f : -0.9f, 3.94f, 2.68f, s > 0 ? 0.9f : -0.55f, 3.98f, 2.8f,
                   DB_BLACK); // levers
    }
    if (!level)
        db_box(m, -0.25f, 3.9f, 2.72f, 0.25f, 4.02f, 2.88f, DB_PLASTIC); // bar pad
}

static void db_fork_upper_mesh(db_mesh *m, int level)
{
    float a[3];
    db_steering_axis(a);
    db_stanchions(m, 0.085f, DB_TUBE_SIDES[level]);
    float lc[3], uc[3];
    // The lower clamp sits 0.3 below and the upper one 0.45 above the steering position, both
    // centred on the axis; only the upper one is kept from level 2 on.
    db_along(lc, DB_STEERING_POS, a, -0.3f, 0);
    db_along(uc, DB_STEERING_POS, a, 0.45f, 0);
    if (level < 2)
        db_box(m, lc[0] - 0.56f, lc[1] - 0.07f, lc[2] - 0.15f, lc[0] + 0.56f, lc[1] + 0.07f,
               lc[2] + 0.15f, DB_METAL);
    db_box(m, uc[0] - 0.54f, uc[1] - 0.06f, uc[2] - 0.14f, uc[0] + 0.54f, uc[1] + 0.06f,
           uc[2] + 0.14f, DB_METAL);
    db_handlebar(m, uc, level);
    // front fender: an arc over the tyre, as two-sided strips
    const float R = 1.42f;
    int strips = DB_FENDER_STRIPS[level];
    float prev[3] = {0, 0, 0};
    for (int k = 0; k <= strips; k++) {
        // The angle is measured from straight above the axle, positive towards the front, and
        // always runs from 75 to -35 degrees, so fewer strips cover the same arc more coarsely.
        // With 6 strips, k = 3 gives 20 degrees: y about 2.42, z about 0.62. The factor 110.0f
        // keeps the division in floating point.
        float phi = (75 - 110.0f * k / strips) * 3.14159265f / 180;
        float p[3] = {0, DB_FRONT_AXLE[1] + R * cosf(phi), DB_FRONT_AXLE[2] - R * sinf(phi)};
        // The first pass only stores a point; each later one spans a strip from the stored point
        // to its own.
        if (k > 0) {
            const float w = 0.27f;
            const float q0[3] = {w, prev[1], prev[2]}, q1[3] = {-w, prev[1], prev[2]};
            const float q2[3] = {-w, p[1], p[2]}, q3[3] = {w, p[1], p[2]};
            db_prim_quad(m, q0, q1, q2, q3, DB_WHITE, 1);
        }
        memcpy(prev, p, sizeof p);
    }
    // The fender is shifted with the clamps and the bar, so it belongs to the steering body and
    // not to the lower fork that carries the wheel.
    db_relative_to(m, DB_STEERING_POS);
}

static void db_fork_lower_mesh(db_mesh *m, int level)
{
    float a[3];
    db_steering_axis(a);
    int seg = DB_TUBE_SIDES[level];
    for (int s = -1; s <= 1; s += 2) {
        float p0[3], p1[3];
        // The leg starts 0.08 below the axle so that it encloses the axle's end.
        db_along(p0, DB_FRONT_AXLE, a, -0.08f, s * DB_FORK_SPACING / 2);
        db_along(p1, DB_FRONT_AXLE, a, 1.45f, s * DB_FORK_SPACING / 2);
        if (level < 2)
            db_tube(m, p0, p1, 0.12f, 0.12f, seg, DB_ANODIZED);
        else
            db_prim_tube(m, p0, p1, 0.12f, 0.12f, seg, DB_ANODIZED);
        // Only level 0 has guards; the leg is already added when this skips the rest of the pass.
        if (level > 0)
            continue;
        float g0[3], g1[3]; // fork guard in front of the leg
        db_along(g0, DB_FRONT_AXLE, a, 0.25f, s * DB_FORK_SPACING / 2);
        db_along(g1, DB_FRONT_AXLE, a, 1.2f, s * DB_FORK_SPACING / 2);
        // The guard's ends are found on the leg's own axis first and then moved 0.1 towards the
        // front.
        g0[2] -= 0.1f, g1[2] -= 0.1f;
        db_prim_tube(m, g0, g1, 0.1f, 0.12f, 6, DB_PLASTIC);
    }
    // axle and the brake caliper on the left
    if (level < 1) {
        const float x0[3] = {-DB_FORK_SPACING / 2, DB_FRONT_AXLE[1], DB_FRONT_AXLE[2]};
        const float x1[3] = {DB_FORK_SPACING / 2, DB_FRONT_AXLE[1], DB_FRONT_AXLE[2]};
        db_prim_tube(m, x0, x1, 0.05f, 0.05f, 4, DB_METAL);
    }
    // The caliper's x range, -0.36 to -0.24, encloses the front brake disc that db_make_wheel puts
    // at -0.27 to -0.25; move the two together.
    if (level < 2)
        db_box(m, -0.36f, DB_FRONT_AXLE[1] + 0.1f, DB_FRONT_AXLE[2] + 0.25f, -0.24f,
               DB_FRONT_AXLE[1] + 0.45f, DB_FRONT_AXLE[2] + 0.45f, DB_BLACK);
    db_relative_to(m, DB_FORK_LOWER_POS);
}

static void db_swingarm_mesh(db_mesh *m, int level)
{
    // The arms have their own side counts, lower than DB_TUBE_SIDES at the first three levels.
    static const int sides[DB_LEVELS] = {6, 4, 3, 3};
    int seg = sides[level];
    for (int s = -1; s <= 1; s += 2) {
        const float p0[3] = {s * 0.33f, 1.6f, 4.2f}, p1[3] = {s * 0.37f, 1.07f, 5.95f};
        if (level < 1)
            db_tube(m, p0, p1, 0.1f, 0.075f, seg, DB_METAL);
        else
            db_prim_tube(m, p0, p1, 0.1f, 0.075f, seg, DB_METAL);
        if (level < 2)
            db_box(m, s * 0.37f - 0.05f, 0.98f, 5.85f, s * 0.37f + 0.05f, 1.12f, 6.12f,
                   DB_METAL); // axle block
    }
    const float b0[3] = {-0.33f, 1.5f, 4.45f}, b1[3] = {0.33f, 1.5f, 4.45f};
    if (level < 3)
        db_prim_tube(m, b0, b1, 0.07f, 0.07f, seg, DB_METAL);
    // chain on the left: top and bottom runs to the rear sprocket
    const float t0[3] = {-0.34f, 1.67f, 3.95f}, t1[3] = {-0.34f, 1.39f, 6.0f};
    const float u0[3] = {-0.34f, 1.43f, 3.95f}, u1[3] = {-0.34f, 0.69f, 6.0f};
    if (level < 2)
        db_prim_tube(m, t0, t1, 0.03f, 0.03f, 3, DB_BLACK);
    if (level < 1) {
        db_prim_tube(m, u0, u1, 0.03f, 0.03f, 3, DB_BLACK);
        db_box(m, -0.3f, 1.42f, 4.3f, -0.24f, 1.55f, 5.2f, DB_BLACK); // chain slider
    }
    db_relative_to(m, DB_SWINGARM_POS);
}

// Number plates: the number texture spans each quad, readable from outside.
static void db_side_plates_mesh(db_mesh *m)
{
    const db_uv_rect all = {0, 0, 1, 1};
    // The plates lie at 0.36, just outside the side panels' face at 0.34; at equal depth the two
    // surfaces would flicker.
    const float y0 = 2.62f, y1 = 3.22f, z0 = 4.5f, z1 = 5.55f, x = 0.36f;
    const float l0[3] = {-x, y0, z0}, l1[3] = {-x, y0, z1}, l2[3] = {-x, y1, z1},
                l3[3] = {-x, y1, z0};
    db_prim_quad(m, l0, l1, l2, l3, all, 0);
    // The corners run from rear to front here and from front to rear on the left, since the viewer
    // stands on the other side. With the same order on both, one number would be mirrored.
    const float r0[3] = {x, y0, z1}, r1[3] = {x, y0, z0}, r2[3] = {x, y1, z0}, r3[3] = {x, y1, z1};
    db_prim_quad(m, r0, r1, r2, r3, all, 0);
    db_relative_to(m, DB_FRAME_POS);
}

static void db_front_plate_mesh(db_mesh *m)
{
    float a[3];
    db_steering_axis(a);
    float c[3];
    db_along(c, DB_STEERING_POS, a, 0.62f, 0);
    // The centre is 0.62 up the steering axis and then 0.22 forward, about y 3.45, z 2.22. The
    // corners below step along the axis, so the plate leans with the fork.
    c[2] -= 0.22f;
    const float w = 0.45f, h = 0.4f;
    const float p0[3] = {c[0] + w, c[1] - a[1] * h, c[2] - a[2] * h},
                p1[3] = {c[0] - w, c[1] - a[1] * h, c[2] - a[2] * h};
    const float p2[3] = {c[0] - w, c[1] + a[1] * h, c[2] + a[2] * h},
                p3[3] = {c[0] + w, c[1] + a[1] * h, c[2] + a[2] * h};
    db_prim_quad(m, p0, p1, p2, p3, db_uv_rect{0, 0, 1, 1}, 0);
    db_relative_to(m, DB_STEERING_POS);
}

int db_make_bike_part(db_buf *out, int arg)
{
    // arg = part + 16 x (level + DB_LEVELS x prefix). With four levels, 101 means part 5, level 2,
    // prefix 1 ("kx450f"). Only the frame uses the prefix, which must then be a valid table index;
    // the plates ignore the level as well.
    int part = arg % 16, level = arg / 16 % DB_LEVELS, prefix = arg / 16 / DB_LEVELS;
    db_mesh m = db_mesh_make(16, 0.35f, 0.35f, 0.35f);
    switch (part) {
    case DB_PART_FRAME: db_frame_mesh(&m, prefix, level); break;
    case DB_PART_FORK_UPPER: {
        // the chrome stanchions again as an environment-mapped mesh, which
        // must follow the lit ones; too small to shine from 32 ft on
        db_fork_upper_mesh(&m, level);
        if (level >= 2)
            break;
        db_mesh chrome = db_mesh_make(-1, 0.5f, 0.5f, 0.5f);
        chrome.alpha = 0.35f;
        // The same tubes with the same number of sides, only 0.0005 thicker, so this layer lies
        // just outside the lit stanchions. The side count must match, or the flat faces of one
        // would cut through the other.
        db_stanchions(&chrome, 0.0855f, DB_TUBE_SIDES[level]);
        // db_fork_upper_mesh has shifted only its own mesh, so the chrome needs the same shift
        // here.
        db_relative_to(&chrome, DB_STEERING_POS);
        db_mesh both[2] = {m, chrome};
        db_model_write(out, both, 2, 0);
        db_mesh_free(&chrome);
        db_mesh_free(&m);
        return 1;
    }
    case DB_PART_FORK_LOWER: db_fork_lower_mesh(&m, level); break;
    case DB_PART_SWINGARM: db_swingarm_mesh(&m, level); break;
    case DB_PART_SIDE_PLATES:
        db_side_plates_mesh(&m);
        m.shininess = 8;
        break;
    case DB_PART_FRONT_PLATE:
        db_front_plate_mesh(&m);
        m.shininess = 8;
        break;
    // An unknown part number fails without writing to out, and the mesh made above is still
    // released.
    default: db_mesh_free(&m); return 0;
    }
    db_model_write(out, &m, 1, 0);
    db_mesh_free(&m);
    return 1;
}

// --- wheels ---

static const db_uv_rect DB_TREAD = {0, 0, 1, 0.48f};
// These rectangles match the areas painted by db_make_wheels_png: tread in the upper half, rims
// and hubs in the third quarter, spokes at the bottom left.
static const db_uv_rect DB_RIM = {0.02f, 0.52f, 0.48f, 0.73f};
static const db_uv_rect DB_HUB = {0.52f, 0.52f, 0.98f, 0.73f};
static const db_uv_rect DB_SPOKE = {0.02f, 0.77f, 0.48f, 0.98f};

// What a wheel keeps at each level: segments and sides of the tyre and the
// rim (0 none), hub sides, spokes and disc sides.
struct db_wheel_detail {
    int tyre, tyre_sides, rim, rim_sides, hub, spokes, disc;
};
// A zero leaves the part out; the tyre is built without a test, so its two counts must not be zero
// in any row.
static const db_wheel_detail DB_WHEEL_DETAIL[DB_LEVELS] = {
    {20, 6, 20, 3, 6, 16, 10},
    {14, 4, 12, 3, 4, 0, 6},
    {10, 4, 0, 0, 4, 0, 0},
    {8, 3, 0, 0, 0, 0, 0},
};

// arg: 0 front, 1 rear; + 2 x the detail level.
int db_make_wheel(db_buf *out, int arg)
{
    // The lowest bit picks the wheel and the bits above it the level: 5 is the rear wheel at level
    // 2.
    int rear = arg & 1, level = (arg >> 1) % DB_LEVELS;
    const db_wheel_detail &k = DB_WHEEL_DETAIL[level];
    float tyre_ring = rear ? 0.92f : 0.995f, tyre_r = rear ? 0.165f : 0.17f,
          rim = rear ? 0.79f : 0.86f;
    db_mesh m = db_mesh_make(32, 0.4f, 0.4f, 0.4f);
    const float c[3] = {0, 0, 0};
    db_prim_torus_x(&m, c, tyre_ring, tyre_r, 0.14f, k.tyre, k.tyre_sides, DB_TREAD);
    if (k.rim)
        db_prim_torus_x(&m, c, rim, 0.04f, 0.08f, k.rim, k.rim_sides, DB_RIM);
    const float h0[3] = {-0.24f, 0, 0}, h1[3] = {0.24f, 0, 0};
    if (k.hub)
        db_tube(&m, h0, h1, 0.11f, 0.11f, k.hub, DB_HUB);
    for (int i = 0; i < k.spokes; i++) { // laced spokes, crossing between the flanges
        // Odd spokes start at the right flange and even ones at the left, and pairs take turns
        // leaning forwards and backwards by 0.35 radians. For 16 spokes, i = 1 leaves the right
        // flange at 0.393 and meets the rim at 0.743.
        float t = i * 6.2831853f / k.spokes, side = i % 2 ? 1 : -1,
              t2 = t + (i % 4 < 2 ? 0.35f : -0.35f);
        const float a[3] = {side * 0.18f, 0.11f * cosf(t), 0.11f * sinf(t)};
        // The outer end stops 0.03 short of the rim's ring radius, which is within the rim tube's
        // 0.04, so no gap shows.
        const float b[3] = {side * 0.04f, (rim - 0.03f) * cosf(t2), (rim - 0.03f) * sinf(t2)};
        db_prim_tube(&m, a, b, 0.012f, 0.012f, 3, DB_SPOKE);
    }
    // brake disc (front left, rear right) and the rear sprocket
    float dx = rear ? 0.26f : -0.26f;
    const float d0[3] = {dx - 0.01f, 0, 0}, d1[3] = {dx + 0.01f, 0, 0};
    if (k.disc)
        db_tube(&m, d0, d1, rear ? 0.36f : 0.44f, rear ? 0.36f : 0.44f, k.disc, DB_RIM);
    // The sprocket has no count of its own: it takes the disc's sides and disappears at the same
    // levels.
    if (rear && k.disc) {
        const float s0[3] = {-0.35f, 0, 0}, s1[3] = {-0.32f, 0, 0};
        db_tube(&m, s0, s1, 0.35f, 0.35f, k.disc, DB_SPOKE);
    }
    db_model_write(out, &m, 1, 0);
    db_mesh_free(&m);
    return 1;
}

// wheels.png: the tread strip (knobs around the ring, rubber sidewalls),
// rims, hubs and spokes. variant 0 silver, 1 black, 2 gold rims.
int db_make_wheels_png(db_buf *out, int variant)
{
    const int S = 256;
    db_canvas c = db_canvas_make(S, S, db_rgb(0.08f, 0.08f, 0.08f));
    for (int y = 0; y < S / 2; y++)
        for (int x = 0; x < S; x++) {
            // The tube's seam lies in the middle of the tread, so tread folds v into the distance
            // from it: 0 at the middle, 0.5 at the inner side of the tyre.
            float v = (y + 0.5f) / (S / 2.0f); // around the tube: 0 and 1 the tread's middle
            float tread = fminf(v, 1 - v);
            // There are 36 columns, an even number, so the half-row shift of every other column
            // still alternates where the strip closes into a ring.
            int col = x * 36 / S, stagger = (col % 2) ? 1 : 0;
            float row = tread * 10 - stagger * 0.5f;
            // A knob fills the first 60 percent of its column and 62 percent of its row, within
            // 0.2 of the middle. floorf is needed because shifted columns begin with negative
            // rows: -0.46 gives the fraction 0.54, where cutting towards zero would leave a
            // negative one.
            int knob = tread < 0.2f && ((x * 36) % S) < S * 0.6f && (row - floorf(row)) < 0.62f;
            float g = knob ? 0.2f : 0.09f + 0.03f * db_noise(x / 3.0f, y / 3.0f, 2, 0);
            c.px[y * S + x] = db_rgb(g, g, g * 1.05f);
        }
    static const db_rgba rims[3] = {
        {0.78f, 0.79f, 0.82f, 1}, {0.12f, 0.12f, 0.13f, 1}, {0.86f, 0.68f, 0.25f, 1}};
    // The remainder makes variant 3 the same as 0 for the rims.
    db_paint_rect(&c, 0, S * 0.5f, S * 0.5f, S * 0.75f, rims[variant % 3]);
    db_paint_rect(&c, S * 0.5f, S * 0.5f, S, S * 0.75f,
                  variant == 2 ? db_rgb(0.1f, 0.1f, 0.12f) : db_rgb(0.75f, 0.2f, 0.12f));
    db_paint_rect(&c, 0, S * 0.75f, S * 0.5f, S, db_rgb(0.62f, 0.63f, 0.66f));
    // The canvas is released whether or not the encoding worked; the encoder's result is what the
    // caller gets.
    int ok = db_canvas_png_rgb(&c, out);
    db_canvas_free(&c);
    return ok;
}

// --- textures ---

struct db_brand {
    const char *start;
    float r, g, b;
};
static const db_brand db_brands[] = {
    {"cr", 0.86f, 0.1f, 0.08f},  {"kx", 0.42f, 0.8f, 0.12f}, {"rm", 0.97f, 0.84f, 0.08f},
    {"yz", 0.08f, 0.25f, 0.78f}, {"", 0.98f, 0.45f, 0.02f},
};

static db_rgba db_brand_colour(const char *prefix)
{
    // Only the row's own letters are compared, so "cr" covers both "cr125" and "crf450". The first
    // match wins, so a longer, more specific start would have to stand before a shorter one.
    for (const db_brand &b : db_brands)
        if (strncmp(prefix, b.start, strlen(b.start)) == 0)
            return db_rgb(b.r, b.g, b.b);
    return db_rgb(1, 0.45f, 0);
}

// arg: prefix index (DB_BIKE_PREFIXES for the "yz250f_se" special) + 32 x
// variant (0 the bike's own look, 1 white, 2 black plastics).
int db_make_bike_png(db_buf *out, int arg)
{
    // The index DB_BIKE_PREFIXES is one past the table and must not be looked up there, so the
    // special takes a fixed name instead. For example 84 = 20 + 2 x 32 is the special with black
    // plastics.
    int prefix = arg % 32, variant = arg / 32, special = prefix == DB_BIKE_PREFIXES;
    const char *name = special ? "yz250f" : db_prefixes[prefix];
    db_rgba brand = db_brand_colour(name), white = db_rgb(0.95f, 0.95f, 0.94f),
            black = db_rgb(0.09f, 0.09f, 0.1f);
    db_rgba plastic = variant == 1 ? white : (variant == 2 ? black : brand);
    // With white or black plastics the brand colour moves to the swoosh, so the make can still be
    // told; with its own look the swoosh is white, or black on the special.
    db_rgba accent = variant ? brand : (special ? black : white);
    const int S = 256;
    db_canvas c = db_canvas_make(S, S, db_rgb(0, 0, 0));
    const float q = S / 4.0f;
    // Column and row of each cell in the 4 x 4 atlas, in the order of the DB_PLASTIC to DB_SPRING
    // rectangles. Row 2 is absent because the graphics strip takes all of it, and cells not named
    // stay black.
    struct {
        int col, row;
        db_rgba colour;
    } cells[] = {
        {0, 0, plastic},
        {1, 0, special ? black : white},
        {2, 0, black},
        {3, 0, db_rgb(0.72f, 0.73f, 0.76f)},
        {0, 1, db_rgb(0.2f, 0.2f, 0.22f)},
        {1, 1, db_rgb(0.14f, 0.14f, 0.15f)},
        {2, 1, db_rgb(0.55f, 0.5f, 0.45f)},
        {3, 1, variant == 2 ? db_rgb(0.1f, 0.1f, 0.1f) : db_rgb(0.86f, 0.66f, 0.22f)},
        {0, 3, db_rgb(0.9f, 0.75f, 0.1f)},
    };
    // The flat cells come first; the seat's lines are later drawn over one of them, and filling it
    // afterwards would wipe them out.
    for (auto &k : cells)
        db_paint_rect(&c, k.col * q, k.row * q, (k.col + 1) * q, (k.row + 1) * q, k.colour);
    // the graphics strip for the shrouds: plastic, a swoosh and the name
    db_paint_rect(&c, 0, 2 * q, S, 3 * q, plastic);
    float sw[8] = {0, 2.7f * q, S * 0.6f, 2.15f * q, S, 2.1f * q, S, 2.35f * q};
    db_paint_polygon(&c, sw, 4, accent);
    char label[16];
    int n = 0;
    // At most 14 letters are copied, which leaves room for the closing zero. The suffix adds three
    // more characters and fits because it is only used with the six-letter "yz250f". The cast
    // matters because toupper is undefined for negative char values.
    for (const char *p = name; *p && n < 14; p++)
        label[n++] = (char)toupper((unsigned char)*p);
    if (special)
        label[n++] = ' ', label[n++] = 'S', label[n++] = 'E';
    label[n] = 0;
    float sx = 4.2f, w = db_text_width(label, sx);
    // The name must stand out from the plastic, so it is white only on the black variant.
    db_rgba ink = variant == 2 ? white : black;
    db_text_draw(&c, label, (S - w) / 2, 2.45f * q, sx, sx * 1.1f, 1.3f, ink);
    // the seat's grip pattern
    for (int y = (int)q; y < 2 * q; y += 4)
        db_paint_rect(&c, q, (float)y, 2 * q, y + 1.0f, db_rgb(0.2f, 0.2f, 0.21f));
    int ok = db_canvas_png_rgb(&c, out);
    db_canvas_free(&c);
    return ok;
}

// --- collision shapes (spheres in each body's frame) ---

static int db_shape_relative(db_buf *out, const float (*s)[7], int n, const float origin[3])
{
    // The input tables are constant, so the shift is done in a copy. Its size limits a body to 32
    // spheres; n must respect that, because the writer is given n itself.
    float t[32][7];
    for (int i = 0; i < n && i < 32; i++) {
        for (int k = 0; k < 7; k++)
            t[i][k] = s[i][k];
        // Only the first three columns are a position; the radius and the other values do not
        // depend on the origin.
        for (int k = 0; k < 3; k++)
            t[i][k] -= origin[k];
    }
    db_shape_write(out, t, n);
    return 1;
}

int db_make_frame_shp(db_buf *out, int)
{
    // One shape serves all bikes. The pair at 0.62 sits on the foot pegs, and the last sphere has
    // no partner on the left because it follows the silencer, which is on the right only.
    static const float s[][7] = {
        {0, 0.95f, 3.5f, 0.35f, 0.6f, 10000, 1000},
        {0, 1.45f, 3.4f, 0.42f, 0.6f, 10000, 1000},
        {0, 2.3f, 3.15f, 0.4f, 0.6f, 10000, 1000},
        {0, 3.15f, 3.2f, 0.38f, 0.6f, 10000, 1000},
        {0, 3.3f, 4.3f, 0.33f, 0.6f, 10000, 1000},
        {0, 3.35f, 5.3f, 0.32f, 0.6f, 10000, 1000},
        {0, 3.42f, 6.5f, 0.28f, 0.6f, 10000, 1000},
        {0.4f, 2.45f, 2.8f, 0.28f, 0.6f, 10000, 1000},
        {-0.4f, 2.45f, 2.8f, 0.28f, 0.6f, 10000, 1000},
        {0.62f, 1.42f, 4.18f, 0.14f, 0.6f, 10000, 1000},
        {-0.62f, 1.42f, 4.18f, 0.14f, 0.6f, 10000, 1000},
        {0.44f, 2.8f, 5.8f, 0.2f, 0.6f, 10000, 1000},
    };
    return db_shape_relative(out, s, (int)(sizeof s / sizeof *s), DB_FRAME_POS);
}

int db_make_fork_upper_shp(db_buf *out, int)
{
    // The outer pair lies at the ends of the bar in db_handlebar (1.1, 4.045, 2.913), so what
    // touches the ground matches what is drawn; change both together.
    static const float s[][7] = {
        {-1.1f, 4.045f, 2.913f, 0.14f, 0.6f, 10000, 1000},
        {1.1f, 4.045f, 2.913f, 0.14f, 0.6f, 10000, 1000},
        {-0.55f, 3.97f, 2.84f, 0.14f, 0.6f, 10000, 1000},
        {0.55f, 3.97f, 2.84f, 0.14f, 0.6f, 10000, 1000},
        {0, 3.5f, 2.3f, 0.3f, 0.6f, 10000, 1000},
        {0, 2.5f, 0.35f, 0.3f, 0.6f, 10000, 1000},
        {0, 2.7f, 1.75f, 0.3f, 0.6f, 10000, 1000},
    };
    return db_shape_relative(out, s, (int)(sizeof s / sizeof *s), DB_STEERING_POS);
}

int db_make_fork_lower_shp(db_buf *out, int)
{
    static const float s[][7] = {
        {-0.42f, 1.1f, 1.1f, 0.15f, 0.6f, 10000, 1000},
        {0.42f, 1.1f, 1.1f, 0.15f, 0.6f, 10000, 1000},
        {-0.42f, 1.75f, 1.45f, 0.14f, 0.6f, 10000, 1000},
        {0.42f, 1.75f, 1.45f, 0.14f, 0.6f, 10000, 1000},
    };
    // The count is written out, so it must be raised when a row is added; the same holds for the
    // swingarm.
    return db_shape_relative(out, s, 4, DB_FORK_LOWER_POS);
}

int db_make_swingarm_shp(db_buf *out, int)
{
    static const float s[][7] = {
        {-0.34f, 1.55f, 4.3f, 0.14f, 0.6f, 10000, 1000},
        {0.34f, 1.55f, 4.3f, 0.14f, 0.6f, 10000, 1000},
        {-0.36f, 1.3f, 5.1f, 0.12f, 0.6f, 10000, 1000},
        {0.36f, 1.3f, 5.1f, 0.12f, 0.6f, 10000, 1000},
        {-0.37f, 1.08f, 5.85f, 0.11f, 0.6f, 10000, 1000},
        {0.37f, 1.08f, 5.85f, 0.11f, 0.6f, 10000, 1000},
    };
    return db_shape_relative(out, s, 6, DB_SWINGARM_POS);
}

// A wheel: a ring of spheres along the tyre tube (arg 0 front, 1 rear).
int db_make_wheel_shp(db_buf *out, int rear)
{
    // Ring plus tube gives the outer radius: about 1.167 in front and 1.083 at the rear, close to
    // the drawn tyres' 1.165 and 1.085.
    float ring = rear ? 0.75f : 0.833333f, tube = 0.333333f, s[16][7];
    for (int k = 0; k < 16; k++) {
        // Neighbours are 22.5 degrees apart, about 0.325 on the front ring, which is less than one
        // sphere's radius; the strong overlap keeps the tread nearly round.
        float t = k * 6.2831853f / 16;
        float v[7] = {0, ring * cosf(t), ring * sinf(t), tube, 1.0f, 20000, 2000};
        memcpy(s[k], v, sizeof v);
    }
    // The ring is already centred on the wheel's own origin, so it is written without
    // db_shape_relative.
    db_shape_write(out, s, 16);
    return 1;
}
