// Track statues every track shares: the hay bale, the tyre stack, the banner
// and the starting gate, each a model, a texture and a collision shape.
//
// The starting gate stands 3 ft ahead of a start position. The world tick
// turns it about its local x axis (across the gate) by 3/16 of a half turn
// while the bars are up and lets it turn back as they fall; that turn moves
// what lies below and on the riders' side of the axis forward and down. So
// the axis is the gate's origin, DB_GATE_HINGE_HEIGHT above the ground (the
// start rows' height), and the gate is a board below it: its model, the gate
// down, lies flat on the ground from a little ahead of the axis back toward
// the rider (+z). Up, the board leans on its front edge, its rear edge
// raised toward the rider but short of the waiting front tyre; dropping, it
// swings forward and down onto the ground in front of the bike.
#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_font.h"
#include "tools/databuilder/db_model.h"

#include <math.h>

static const db_uv_rect DB_WHOLE = {0, 0, 1, 1};

int db_make_haybale_rk(db_buf *out, int)
{
    db_mesh m = db_mesh_make(4, 0.15f, 0.14f, 0.1f);
    const float lo[3] = {-2, 0, -1}, hi[3] = {2, 1.5f, 1};
    db_prim_box(&m, lo, hi, DB_WHOLE);
    db_model_write(out, &m, 1, 0);
    db_mesh_free(&m);
    return 1;
}

int db_make_haybale_png(db_buf *out, int)
{
    const int S = 128;
    db_canvas c = db_canvas_make(S, S, db_rgb(0.8f, 0.68f, 0.38f));
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float n = db_noise(x / 1.5f, y / 9.0f, 3, 0), m = db_fbm(x / 20.0f, y / 20.0f, 4, 3, 0);
            db_rgba s =
                db_mix(db_rgb(0.62f, 0.5f, 0.26f), db_rgb(0.9f, 0.8f, 0.5f), 0.4f * n + 0.6f * m);
            c.px[y * S + x] = s;
        }
    for (int k = 0; k < 2; k++)
        db_paint_rect(&c, S * (0.3f + 0.4f * k), 0, S * (0.3f + 0.4f * k) + 3, S,
                      db_rgb(0.35f, 0.25f, 0.12f));
    int ok = db_canvas_png_rgb(&c, out);
    db_canvas_free(&c);
    return ok;
}

int db_make_haybale_shp(db_buf *out, int)
{
    static const float s[][7] = {
        {-1.4f, 0.75f, 0, 0.8f, 0.8f, 4000, 600},
        {-0.45f, 0.75f, 0, 0.8f, 0.8f, 4000, 600},
        {0.45f, 0.75f, 0, 0.8f, 0.8f, 4000, 600},
        {1.4f, 0.75f, 0, 0.8f, 0.8f, 4000, 600},
    };
    db_shape_write(out, s, 4);
    return 1;
}

static const float DB_GATE_HALF_WIDTH = 1.4f, DB_GATE_THICKNESS = 0.12f;
// Up, the board's front edge rests on the ground: it lies ahead of the axis
// by the hinge height times tan(3/32 of a half turn).
static const float DB_GATE_FRONT = -0.3033f * DB_GATE_HINGE_HEIGHT;
// The rear edge, toward the rider: with the front tyre 3.6 ft behind the
// axis, it swings back at most to 2.9 ft.
static const float DB_GATE_REAR = 2.4f;

int db_make_startgate_rk(db_buf *out, int)
{
    db_mesh m = db_mesh_make(24, 0.5f, 0.5f, 0.5f);
    const float ground = -DB_GATE_HINGE_HEIGHT;
    const float lo[3] = {-DB_GATE_HALF_WIDTH, ground, DB_GATE_FRONT};
    const float hi[3] = {DB_GATE_HALF_WIDTH, ground + DB_GATE_THICKNESS, DB_GATE_REAR};
    db_prim_box(&m, lo, hi, DB_WHOLE);
    // round rails along the front and the rear edge
    for (int e = 0; e < 2; e++) {
        float z = e ? DB_GATE_REAR : DB_GATE_FRONT, y = ground + DB_GATE_THICKNESS / 2;
        const float a[3] = {-DB_GATE_HALF_WIDTH - 0.05f, y, z},
                    b[3] = {DB_GATE_HALF_WIDTH + 0.05f, y, z};
        db_prim_cylinder(&m, a, b, 0.08f, 0.08f, 10, db_uv_rect{0, 0.9f, 0.1f, 1});
    }
    db_model_write(out, &m, 1, 0);
    db_mesh_free(&m);
    return 1;
}

// Painted steel: grey with a yellow band and a darker border.
int db_make_startgate_ppm(db_buf *out, int)
{
    const int S = 64;
    db_canvas c = db_canvas_make(S, S, db_rgb(0.55f, 0.57f, 0.6f));
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float n = db_noise(x / 3.0f, y / 3.0f, 8, 0);
            c.px[y * S + x] = db_mix(db_rgb(0.5f, 0.52f, 0.55f), db_rgb(0.62f, 0.64f, 0.67f), n);
        }
    db_paint_rect(&c, 0, S * 0.55f, S, S * 0.8f, db_rgb(0.95f, 0.78f, 0.1f));
    db_paint_rect(&c, 0, 0, S, 3, db_rgb(0.25f, 0.25f, 0.27f));
    db_paint_rect(&c, 0, S - 3, S, S, db_rgb(0.25f, 0.25f, 0.27f));
    int ok = db_canvas_ppm(&c, out);
    db_canvas_free(&c);
    return ok;
}

// Stiff spheres along the board, centred on its underside so a gate lying
// down is only a small bump to ride over.
int db_make_startgate_shp(db_buf *out, int)
{
    enum { ROWS = 7, COLS = 3 };
    const float r = 0.22f, first = DB_GATE_FRONT + 0.2f, last = DB_GATE_REAR - 0.2f;
    float s[ROWS * COLS][7];
    int n = 0;
    for (int row = 0; row < ROWS; row++)
        for (int col = 0; col < COLS; col++) {
            float *p = s[n++];
            p[0] = (col - 1) * 0.95f, p[1] = -DB_GATE_HINGE_HEIGHT,
            p[2] = first + row * (last - first) / (ROWS - 1);
            p[3] = r, p[4] = 0.5f, p[5] = 20000, p[6] = 2000;
        }
    db_shape_write(out, s, n);
    return 1;
}

// A stack of three tyres marking the inside of a tight turn.
int db_make_tyrestack_rk(db_buf *out, int)
{
    db_mesh m = db_mesh_make(8, 0.2f, 0.2f, 0.2f);
    for (int k = 0; k < 3; k++) {
        int first = m.nv;
        const float c[3] = {0, 0, 0};
        db_prim_torus_x(&m, c, 0.85f, 0.34f, 0.34f, 24, 10, db_uv_rect{0, 0, 1, 1});
        db_xform up =
            db_xform_rotation(0, 0, 1, 1.5707963f, 0, 0.34f + k * 0.66f, 0); // axle made vertical
        db_mesh_transform(&m, first, &up);
    }
    db_model_write(out, &m, 1, 0);
    db_mesh_free(&m);
    return 1;
}

int db_make_tyrestack_png(db_buf *out, int)
{
    const int S = 64;
    db_canvas c = db_canvas_make(S, S, db_rgb(0.08f, 0.08f, 0.09f));
    db_paint_rect(&c, 0, S * 0.4f, S, S * 0.6f,
                  db_rgb(0.92f, 0.92f, 0.9f)); // painted band on the outside
    int ok = db_canvas_png_rgb(&c, out);
    db_canvas_free(&c);
    return ok;
}

int db_make_tyrestack_shp(db_buf *out, int)
{
    static const float s[][7] = {{0, 0.8f, 0, 0.95f, 0.9f, 3000, 500},
                                 {0, 1.5f, 0, 0.9f, 0.9f, 3000, 500}};
    db_shape_write(out, s, 2);
    return 1;
}

// A banner on two posts, its cloth along local x.
int db_make_banner_rk(db_buf *out, int)
{
    db_mesh m = db_mesh_make(4, 0.1f, 0.1f, 0.1f);
    for (int s = -1; s <= 1; s += 2) {
        const float a[3] = {s * 4.0f, 0, 0}, b[3] = {s * 4.0f, 5.0f, 0};
        db_prim_cylinder(&m, a, b, 0.12f, 0.1f, 8, db_uv_rect{0.02f, 0.9f, 0.1f, 0.98f});
    }
    const float p0[3] = {-3.9f, 2.6f, 0}, p1[3] = {3.9f, 2.6f, 0}, p2[3] = {3.9f, 4.6f, 0},
                p3[3] = {-3.9f, 4.6f, 0};
    db_prim_quad(&m, p0, p1, p2, p3, db_uv_rect{0, 0, 1, 0.86f}, 1);
    db_model_write(out, &m, 1, 0);
    db_mesh_free(&m);
    return 1;
}

int db_make_banner_png(db_buf *out, int)
{
    const int W = 256, H = 64;
    db_canvas c = db_canvas_make(W, H, db_rgb(0.1f, 0.2f, 0.55f));
    db_paint_rect(&c, 0, H * 0.7f, W, H * 0.86f, db_rgb(0.98f, 0.8f, 0.1f));
    db_paint_rect(&c, 0, H * 0.86f, W, H, db_rgb(0.55f, 0.55f, 0.58f)); // post metal
    const char *text = "TRELVANE MX";
    float sx = 3.6f, w = db_text_width(text, sx) - sx;
    db_text_draw(&c, text, (W - w) / 2, 10, sx, sx, 1.3f, db_rgb(1, 1, 1));
    int ok = db_canvas_png_rgb(&c, out);
    db_canvas_free(&c);
    return ok;
}

int db_make_banner_shp(db_buf *out, int)
{
    static const float s[][7] = {
        {-4, 0.4f, 0, 0.35f, 0.8f, 8000, 800},
        {-4, 1.2f, 0, 0.35f, 0.8f, 8000, 800},
        {4, 0.4f, 0, 0.35f, 0.8f, 8000, 800},
        {4, 1.2f, 0, 0.35f, 0.8f, 8000, 800},
    };
    db_shape_write(out, s, 4);
    return 1;
}
