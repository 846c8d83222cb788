// The sky: five cube faces seen from inside (north -z, east +x, south +z,
// west -x, up +y) and the environment map used for reflections, all painted
// from one function of the view direction so they agree: a blue gradient,
// soft clouds, low hills on the horizon and the sun, bright enough (pure
// white at its disc) for the lens flare's visibility test.
#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_course.h"
#include "tools/databuilder/db_files.h"

#include <math.h>

static const float DB_PI_F = 3.14159265f;

static db_rgba db_sky_colour(float dx, float dy, float dz, const float sun[3])
{
    float l = sqrtf(dx * dx + dy * dy + dz * dz);
    dx /= l, dy /= l, dz /= l;
    float elev = asinf(dy), az = atan2f(dx, -dz);
    // hills: a ragged line a few degrees above the horizon
    float hill = 0.025f + 0.035f * db_fbm(az * 3.0f + 10, 0.5f, 91, 4, 0) + 0.01f * sinf(az * 2);
    if (elev < hill) {
        float haze = elev < 0 ? 1 : 1 - elev / hill * 0.6f;
        return db_mix(db_rgb(0.3f, 0.42f, 0.3f), db_rgb(0.62f, 0.7f, 0.72f), haze * 0.8f);
    }
    float t = powf(dy > 0 ? dy : 0, 0.45f);
    db_rgba c = db_mix(db_rgb(0.78f, 0.86f, 0.95f), db_rgb(0.22f, 0.42f, 0.82f), t);
    if (dy > 0.02f) { // clouds on a plane overhead
        float px = dx / dy, pz = dz / dy;
        float n = db_fbm(px * 1.2f, pz * 1.2f, 93, 5, 0);
        float cover = (n - 0.52f) / 0.2f;
        cover = cover < 0 ? 0 : (cover > 1 ? 1 : cover);
        cover *= dy < 0.15f ? dy / 0.15f : 1;
        c = db_mix(c, db_rgb(0.97f, 0.97f, 0.98f), cover * 0.85f);
    }
    float cosang = dx * sun[0] + dy * sun[1] + dz * sun[2];
    float ang = acosf(cosang > 1 ? 1 : (cosang < -1 ? -1 : cosang));
    if (ang < 0.025f)
        return db_rgb(1, 1, 1);
    float glow = expf(-ang * 9) * 0.7f + expf(-ang * 40) * 0.5f;
    return db_mix(c, db_rgb(1, 0.98f, 0.9f), glow > 1 ? 1 : glow);
}

static void db_sky_sun(float sun[3]) { db_course_sun(db_course_get(0), sun); }

// Face f in the order n, e, s, w, u; pixel (u, v) in 0..1 from the top left.
static void db_face_dir(int f, float u, float v, float d[3])
{
    float a = 2 * u - 1, b = 1 - 2 * v;
    switch (f) {
    case 0: d[0] = a, d[1] = b, d[2] = -1; break;
    case 1: d[0] = 1, d[1] = b, d[2] = a; break;
    case 2: d[0] = -a, d[1] = b, d[2] = 1; break;
    case 3: d[0] = -1, d[1] = b, d[2] = -a; break;
    default: d[0] = a, d[1] = 1, d[2] = b; break; // the top row lies toward +z
    }
}

int db_make_sky_face(db_buf *out, int face)
{
    const int S = 256;
    float sun[3];
    db_sky_sun(sun);
    db_canvas c = db_canvas_make(S, S, db_rgb(0, 0, 0));
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float d[3];
            db_face_dir(face, (x + 0.5f) / S, (y + 0.5f) / S, d);
            c.px[y * S + x] = db_sky_colour(d[0], d[1], d[2], sun);
        }
    int ok = db_canvas_ppm(&c, out);
    db_canvas_free(&c);
    return ok;
}

// Environment map: straight up at the centre, the horizon on the circle of
// radius 1/4, straight down at the rim.
int db_make_sky_env(db_buf *out, int)
{
    const int S = 128;
    float sun[3];
    db_sky_sun(sun);
    db_canvas c = db_canvas_make(S, S, db_rgb(0, 0, 0));
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float du = (x + 0.5f) / S - 0.5f, dv = (y + 0.5f) / S - 0.5f,
                  r = sqrtf(du * du + dv * dv);
            float th = 2 * DB_PI_F * (r > 0.5f ? 0.5f : r);
            float h = sinf(th), k = r > 0 ? h / r : 0;
            c.px[y * S + x] = db_sky_colour(du * k, cosf(th), dv * k, sun);
        }
    int ok = db_canvas_ppm(&c, out);
    db_canvas_free(&c);
    return ok;
}
