// The rider: the skinned body (and its first-person version without the
// torso), the helmet, the back plate, their textures and the rider's
// collision shape.
//
// The body is modelled in its bind pose, the pose whose joints are the rest
// positions of the nine bones that rider posing drives: arms straight out
// along x from the shoulders at y = 0.875, legs straight down from the hips
// at y = -0.88, facing -z. Each vertex hangs on the bone of its limb
// segment, blended with the neighbouring bone near a joint so elbows and
// knees bend smoothly.
#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_model.h"

#include <math.h>
#include <string.h>

enum {
    DB_BONE_FOREARM_1 = 0,
    DB_BONE_FOREARM_2 = 1,
    DB_BONE_UPPER_ARM_1 = 2,
    DB_BONE_UPPER_ARM_2 = 3,
    DB_BONE_SHIN_1 = 4,
    DB_BONE_SHIN_2 = 5,
    DB_BONE_THIGH_1 = 6,
    DB_BONE_THIGH_2 = 7,
    DB_BONE_TORSO = 8,
    DB_BONES = 9,
};

static const float DB_SHOULDER_Y = 0.875f, DB_SHOULDER_X = 0.556f, DB_ELBOW_X = 1.456f;
static const float DB_HIP_Y = -0.88f, DB_HIP_X = 0.269f, DB_KNEE_Y = -2.208f;
static const float DB_FOREARM = 1.15f, DB_SHIN = 1.701f, DB_BONE_Z = 0.01f;

// Regions of "rider_body.png" (256 x 256).
static const db_uv_rect DB_JERSEY = {0.02f, 0.02f, 0.48f, 0.48f};
static const db_uv_rect DB_SLEEVE = {0.52f, 0.02f, 0.98f, 0.23f};
static const db_uv_rect DB_PANTS = {0.52f, 0.27f, 0.98f, 0.48f};
static const db_uv_rect DB_GLOVE = {0.02f, 0.52f, 0.23f, 0.73f};
static const db_uv_rect DB_BOOT = {0.27f, 0.52f, 0.48f, 0.73f};
static const db_uv_rect DB_COLLAR = {0.52f, 0.52f, 0.73f, 0.73f};
static const db_uv_rect DB_PAD = {0.77f, 0.52f, 0.98f, 0.73f};

// Weights of the vertices from first on: bone a, easing into bone b within
// blend of the joint at q (toward b along the limb direction d).
static void db_bone_blend(db_mesh *m, int first, int a, int b, const float q[3], const float d[3],
                          float blend)
{
    for (int i = first; i < m->nv; i++) {
        db_vertex *v = &m->v[i];
        float t = (v->p[0] - q[0]) * d[0] + (v->p[1] - q[1]) * d[1] + (v->p[2] - q[2]) * d[2];
        float w = (t + blend) / (2 * blend);
        w = w < 0 ? 0 : (w > 1 ? 1 : w) * 0.5f; // at most half on the far side of the joint
        if (t > blend)
            w = 1;
        memset(v->w, 0, sizeof v->w);
        v->w[a] = 1 - w;
        v->w[b] += w;
    }
}

// Sides of the limbs and of the round parts at each detail level; far levels
// leave out the pads, the shoulders and the pelvis.
static const int DB_LIMB_SIDES[DB_LEVELS] = {8, 6, 4, 3};
static const int DB_TORSO_SIDES[DB_LEVELS] = {10, 8, 6, 4};

// An ellipsoid of three rings (two at the far levels) with seg segments.
static void db_blob(db_mesh *m, const float c[3], const float r[3], int seg, int level,
                    db_uv_rect uv)
{
    db_prim_ellipsoid(m, c, r, seg, level < 2 ? 3 : 2, uv);
}

static void db_arm(db_mesh *m, float s, int level)
{
    int seg = DB_LIMB_SIDES[level], upper = s < 0 ? DB_BONE_UPPER_ARM_1 : DB_BONE_UPPER_ARM_2;
    int fore = s < 0 ? DB_BONE_FOREARM_1 : DB_BONE_FOREARM_2;
    const float sh[3] = {s * DB_SHOULDER_X, DB_SHOULDER_Y, DB_BONE_Z},
                el[3] = {s * DB_ELBOW_X, DB_SHOULDER_Y, DB_BONE_Z};
    const float wr[3] = {s * (DB_ELBOW_X + DB_FOREARM - 0.12f), DB_SHOULDER_Y, DB_BONE_Z};
    const float out[3] = {s, 0, 0}, in[3] = {-s, 0, 0};
    int first = m->nv;
    db_prim_tube(m, sh, el, 0.2f, 0.16f, seg, DB_SLEEVE);
    db_bone_blend(m, first, upper, fore, el, out, 0.12f);
    if (level < 2) {
        first = m->nv;
        const float shr[3] = {0.24f, 0.24f, 0.24f};
        db_blob(m, sh, shr, seg, level, DB_SLEEVE);
        db_bone_blend(m, first, upper, DB_BONE_TORSO, sh, in, 0.15f);
    }
    first = m->nv;
    db_prim_tube(m, el, wr, 0.16f, 0.12f, seg, DB_SLEEVE);
    db_bone_blend(m, first, fore, upper, el, in, 0.12f);
    if (level < 1) {
        first = m->nv;
        const float pad[3] = {0.16f, 0.17f, 0.17f};
        db_blob(m, el, pad, seg, level, DB_PAD);
        db_bone_blend(m, first, fore, upper, el, in, 0.1f);
    }
    first = m->nv;
    const float hand[3] = {s * (DB_ELBOW_X + DB_FOREARM), DB_SHOULDER_Y, DB_BONE_Z},
                hr[3] = {0.17f, 0.11f, 0.13f};
    db_blob(m, hand, hr, seg, level, DB_GLOVE);
    db_mesh_bone(m, first, fore);
}

static void db_leg(db_mesh *m, float s, int level)
{
    int seg = DB_LIMB_SIDES[level], thigh = s < 0 ? DB_BONE_THIGH_1 : DB_BONE_THIGH_2;
    int shin = s < 0 ? DB_BONE_SHIN_1 : DB_BONE_SHIN_2;
    const float hip[3] = {s * DB_HIP_X, DB_HIP_Y, DB_BONE_Z},
                knee[3] = {s * DB_HIP_X, DB_KNEE_Y, DB_BONE_Z};
    const float foot_y = DB_KNEE_Y - DB_SHIN;
    const float down[3] = {0, -1, 0}, up[3] = {0, 1, 0};
    int first = m->nv;
    db_prim_tube(m, hip, knee, 0.28f, 0.2f, seg, DB_PANTS);
    db_bone_blend(m, first, thigh, shin, knee, down, 0.12f);
    if (level < 1) {
        first = m->nv;
        const float kp[3] = {0.2f, 0.22f, 0.2f}, kc[3] = {knee[0], knee[1], knee[2] - 0.06f};
        db_blob(m, kc, kp, seg, level, DB_PAD);
        db_bone_blend(m, first, shin, thigh, knee, up, 0.1f);
    }
    first = m->nv;
    const float ankle[3] = {knee[0], foot_y + 0.28f, DB_BONE_Z};
    db_prim_tube(m, knee, ankle, 0.2f, 0.19f, seg, DB_BOOT);
    db_bone_blend(m, first, shin, thigh, knee, up, 0.12f);
    first = m->nv;
    const float lo[3] = {knee[0] - 0.13f, foot_y - 0.1f, -0.45f},
                hi[3] = {knee[0] + 0.13f, foot_y + 0.3f, 0.2f};
    db_prim_box(m, lo, hi, DB_BOOT);
    db_mesh_bone(m, first, shin);
}

static void db_torso(db_mesh *m, int level)
{
    int seg = DB_TORSO_SIDES[level], first = m->nv;
    const float chest[3] = {0, 0.05f, DB_BONE_Z}, cr[3] = {0.5f, 0.92f, 0.36f};
    db_prim_ellipsoid(m, chest, cr, seg, level < 2 ? 5 : 3, DB_JERSEY);
    if (level < 2) {
        const float yoke[3] = {0, 0.7f, DB_BONE_Z}, yr[3] = {0.62f, 0.26f, 0.34f};
        db_blob(m, yoke, yr, seg, level, DB_JERSEY);
    }
    if (level < 1) {
        const float n0[3] = {0, 0.85f, 0}, n1[3] = {0, 1.15f, -0.02f};
        db_prim_tube(m, n0, n1, 0.15f, 0.13f, seg / 2, DB_COLLAR);
    }
    if (level < 3) {
        const float pelvis[3] = {0, DB_HIP_Y + 0.08f, 0.03f}, pr[3] = {0.48f, 0.32f, 0.36f};
        db_blob(m, pelvis, pr, seg, level, DB_PANTS);
    }
    db_mesh_bone(m, first, DB_BONE_TORSO);
}

// arg: 1 for the first-person body (limbs only, full detail), else 2 x the
// detail level of the body.
int db_make_rider_body(db_buf *out, int arg)
{
    int fp = arg & 1, level = (arg >> 1) % DB_LEVELS;
    db_mesh m = db_mesh_make(6, 0.2f, 0.2f, 0.2f);
    if (!fp)
        db_torso(&m, level);
    db_arm(&m, -1, level);
    db_arm(&m, 1, level);
    db_leg(&m, -1, level);
    db_leg(&m, 1, level);
    db_model_write(out, &m, 1, DB_BONES);
    db_mesh_free(&m);
    return 1;
}

// The number plate on the rider's back, read from behind.
int db_make_rider_plate(db_buf *out, int)
{
    db_mesh m = db_mesh_make(8, 0.2f, 0.2f, 0.2f);
    const float z = 0.4f, a[3] = {-0.32f, -0.3f, z}, b[3] = {0.32f, -0.3f, z},
                c[3] = {0.32f, 0.42f, z}, d[3] = {-0.32f, 0.42f, z};
    db_prim_quad(&m, a, b, c, d, db_uv_rect{0, 0, 1, 1}, 0);
    db_mesh_bone(&m, 0, DB_BONE_TORSO);
    db_model_write(out, &m, 1, DB_BONES);
    db_mesh_free(&m);
    return 1;
}

// Regions of "rider_head.png".
static const db_uv_rect DB_SHELL = {0.02f, 0.02f, 0.98f, 0.48f};
static const db_uv_rect DB_CHIN = {0.02f, 0.52f, 0.48f, 0.73f};
static const db_uv_rect DB_LENS = {0.52f, 0.52f, 0.98f, 0.73f};
static const db_uv_rect DB_STRAP = {0.02f, 0.77f, 0.98f, 0.98f};

// The helmet about the head point, facing -z (arg: the detail level).
int db_make_rider_head(db_buf *out, int level)
{
    static const int shell_seg[DB_LEVELS][2] = {{12, 6}, {8, 4}, {6, 3}, {4, 3}};
    level %= DB_LEVELS;
    db_mesh m = db_mesh_make(40, 0.5f, 0.5f, 0.5f);
    const float shell[3] = {0, 0.05f, 0.03f}, sr[3] = {0.42f, 0.45f, 0.5f};
    db_prim_ellipsoid(&m, shell, sr, shell_seg[level][0], shell_seg[level][1], DB_SHELL);
    if (level < 2) {
        const float chin[3] = {0, -0.22f, -0.3f}, cr[3] = {0.3f, 0.2f, 0.26f};
        db_prim_ellipsoid(&m, chin, cr, level ? 6 : 8, level ? 3 : 4, DB_CHIN);
    }
    const float p0[3] = {-0.3f, 0.3f, -0.74f}, p1[3] = {0.3f, 0.36f, -0.3f};
    db_prim_box(&m, p0, p1, DB_CHIN); // peak
    if (level < 2) {
        const float g0[3] = {-0.3f, 0.0f, -0.5f}, g1[3] = {0.3f, 0.2f, -0.37f};
        db_prim_box(&m, g0, g1, DB_LENS); // goggles
    }
    if (level < 1) {
        const float s0[3] = {-0.43f, 0.02f, -0.38f}, s1[3] = {0.43f, 0.18f, 0.1f};
        db_prim_box(&m, s0, s1, DB_STRAP); // goggle strap round the shell's sides
    }
    db_model_write(out, &m, 1, 0);
    db_mesh_free(&m);
    return 1;
}

// Colour schemes of riding gear and helmets: variant 0 the default look,
// 1..3 the alternates ("-alt1" .. "-alt3").
struct db_gear_colours {
    float main[3], second[3], pants[3];
};
static const db_gear_colours db_gear[4] = {
    {{0.1f, 0.3f, 0.85f}, {0.95f, 0.95f, 0.95f}, {0.12f, 0.12f, 0.16f}},
    {{0.85f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f}},
    {{0.2f, 0.7f, 0.2f}, {0.95f, 0.95f, 0.9f}, {0.9f, 0.9f, 0.88f}},
    {{1.0f, 0.5f, 0.05f}, {0.08f, 0.15f, 0.4f}, {0.08f, 0.15f, 0.4f}},
};

static db_rgba db_c3(const float c[3]) { return db_rgb(c[0], c[1], c[2]); }

int db_make_rider_body_png(db_buf *out, int variant)
{
    const db_gear_colours *g = &db_gear[variant & 3];
    const int S = 256;
    db_canvas c = db_canvas_make(S, S, db_rgb(0.5f, 0.5f, 0.5f));
    db_paint_rect(&c, 0, 0, S / 2, S / 2, db_c3(g->main));               // jersey
    db_paint_rect(&c, 0, S * 0.12f, S / 2, S * 0.17f, db_c3(g->second)); // chest band
    db_paint_rect(&c, 0, S * 0.3f, S / 2, S * 0.33f, db_c3(g->second));
    db_paint_rect(&c, S / 2, 0, S, S / 4, db_c3(g->main)); // sleeves
    db_paint_rect(&c, S / 2, S * 0.1f, S, S * 0.15f, db_c3(g->second));
    db_paint_rect(&c, S / 2, S / 4, S, S / 2, db_c3(g->pants));                      // pants
    db_paint_rect(&c, 0, S / 2, S / 4, S * 0.75f, db_c3(g->second));                 // gloves
    db_paint_rect(&c, S / 4, S / 2, S / 2, S * 0.75f, db_rgb(0.92f, 0.92f, 0.9f));   // boots
    db_paint_rect(&c, S / 2, S / 2, S * 0.75f, S * 0.75f, db_rgb(0.1f, 0.1f, 0.1f)); // collar
    db_paint_rect(&c, S * 0.75f, S / 2, S, S * 0.75f, db_rgb(0.15f, 0.15f, 0.17f));  // pads
    int ok = db_canvas_png_rgb(&c, out);
    db_canvas_free(&c);
    return ok;
}

int db_make_rider_head_png(db_buf *out, int variant)
{
    const db_gear_colours *g = &db_gear[variant & 3];
    const int S = 256;
    db_canvas c = db_canvas_make(S, S, db_c3(g->second));
    for (int y = 0; y < S / 2; y++) // shell: a stripe over the top, fading sides
        for (int x = 0; x < S; x++) {
            float u = (x + 0.5f) / S;
            int stripe = fabsf(u - 0.75f) < 0.06f || fabsf(u - 0.25f) < 0.03f;
            c.px[y * S + x] = stripe ? db_c3(g->main) : db_c3(g->second);
        }
    db_paint_rect(&c, 0, S / 2, S / 2, S * 0.75f, db_c3(g->main));
    db_paint_rect(&c, S / 2, S / 2, S, S * 0.75f, db_rgb(0.85f, 0.45f, 0.1f));
    db_paint_rect(&c, 0, S * 0.75f, S, S, db_rgb(0.1f, 0.1f, 0.1f));
    int ok = db_canvas_png_rgb(&c, out);
    db_canvas_free(&c);
    return ok;
}

// The rider's collision spheres in the torso body's frame: head, chest
// along the back, shoulders and hips.
int db_make_rider_shp(db_buf *out, int)
{
    static const float s[][7] = {
        {0, 0.808383f, -0.943369f, 0.45f, 0.7f, 5000, 500},
        {0, 0.3f, -0.3f, 0.42f, 0.7f, 5000, 500},
        {0, -0.2f, 0.2f, 0.42f, 0.7f, 5000, 500},
        {0, -0.55f, 0.65f, 0.4f, 0.7f, 5000, 500},
        {-0.556f, 0.580375f, -0.654514f, 0.28f, 0.7f, 5000, 500},
        {0.556f, 0.580375f, -0.654514f, 0.28f, 0.7f, 5000, 500},
        {-0.269f, -0.570887f, 0.670607f, 0.3f, 0.7f, 5000, 500},
        {0.269f, -0.570887f, 0.670607f, 0.3f, 0.7f, 5000, 500},
    };
    db_shape_write(out, s, (int)(sizeof s / sizeof *s));
    return 1;
}
