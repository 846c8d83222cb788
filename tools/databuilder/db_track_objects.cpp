// Track folder files that place objects: "timing_gates" (the starting gate
// and the checkpoints with the lap lists), "statues", "billboards",
// "flaggers" and "lighting".
#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_course.h"
#include "tools/databuilder/db_files.h"

#include <math.h>
#include <string.h>

static const float DB_GATE_MARGIN_FT = 6; // checkpoint radius beyond the track edge
static const float DB_GATE_CHORD_FT =
    8; // how far the course may stray from the line between two gates

static db_checkpoint db_checkpoint_at(const db_course *c, int path, float s)
{
    const db_sample *q = db_path_at(&c->paths[path], s);
    db_checkpoint k;
    k.x = q->x, k.z = q->z, k.y = q->bed;
    k.dx = q->tx, k.dz = q->tz;
    k.radius = q->half_width + DB_GATE_MARGIN_FT;
    k.path = path;
    k.s = q->s;
    return k;
}

// Arc length of the loop's point farthest from the straight line between
// its points at arc lengths a and b, or -1 when none is more than
// DB_GATE_CHORD_FT from it.
static float db_chord_apex(const db_path *loop, float a, float b)
{
    const db_sample *p = db_path_at(loop, a), *q = db_path_at(loop, b);
    float dx = q->x - p->x, dz = q->z - p->z, l = hypotf(dx, dz);
    if (!(l > 1))
        return -1;
    float best = DB_GATE_CHORD_FT, at = -1;
    for (float s = a; s < b; s += DB_SAMPLE_STEP_FT) {
        const db_sample *m = db_path_at(loop, s);
        float d = fabsf((m->x - p->x) * dz - (m->z - p->z) * dx) / l;
        if (d > best)
            best = d, at = s;
    }
    return at;
}

void db_course_gates(const db_course *c, db_gates *g)
{
    memset(g, 0, sizeof *g);
    const db_path *loop = &c->paths[DB_PATH_LOOP], *spur = &c->paths[DB_PATH_SPUR];
    int k = (int)lroundf(loop->length / c->def->checkpoint_step);
    if (k < 4)
        k = 4;
    for (int i = 0; i < k && g->count < DB_MAX_CHECKPOINTS - 8; i++) {
        float s = DB_FINISH_S + i * loop->length / k;
        g->cp[g->count++] = db_checkpoint_at(c, DB_PATH_LOOP, fmodf(s, loop->length));
        // A rider who steers from gate to gate cuts a tight turn across its
        // infield: a gate at the turn's deepest point keeps him on the course.
        float apex = db_chord_apex(loop, s, s + loop->length / k);
        if (apex >= 0 && g->count < DB_MAX_CHECKPOINTS - 8)
            g->cp[g->count++] = db_checkpoint_at(c, DB_PATH_LOOP, fmodf(apex, loop->length));
    }
    g->loop_count = g->count;
    // the start straight: gates after the grid, none in the last stretch where
    // it runs into the loop
    float first = DB_GRID_S + 0.5f * (spur->length - DB_GRID_S - 50);
    if (first > DB_GRID_S + c->def->checkpoint_step)
        first = DB_GRID_S + c->def->checkpoint_step;
    for (float s = first; s < spur->length - 50 || s == first; s += c->def->checkpoint_step)
        g->cp[g->count++] = db_checkpoint_at(c, DB_PATH_SPUR, s);
}

int db_make_timing_gates(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    const db_sample *q = db_path_at(&c->paths[DB_PATH_SPUR], DB_GRID_S);
    float angle = atan2f(-q->tx, -q->tz); // heading whose forward is the tangent
    int n = c->def->gates;
    db_buf_printf(out, "startinggate:\n");
    for (int i = 0; i < n; i++) {
        float o = (i - (n - 1) * 0.5f) * c->def->gate_spacing;
        db_buf_printf(out, "[%f %f %f] %f\n", q->x - q->tz * o, DB_GATE_HINGE_HEIGHT,
                      q->z + q->tx * o, angle);
    }
    db_gates g;
    db_course_gates(c, &g);
    db_buf_printf(out, "checkpoints:\n");
    for (int i = 0; i < g.count; i++) {
        const db_checkpoint *k = &g.cp[i];
        db_buf_printf(out, "%f [%f %f %f] [%f %f %f]\n", k->radius, k->x, k->y, k->z, k->dx, 0.0f,
                      k->dz);
    }
    // first lap: the start straight, then once round to the finish line
    db_buf_printf(out, "firstlap:\n");
    for (int i = g.loop_count; i < g.count; i++)
        db_buf_printf(out, "%d ", i);
    for (int i = 1; i <= g.loop_count; i++)
        db_buf_printf(out, "%d ", i % g.loop_count);
    db_buf_printf(out, "\nnormallap:\n");
    for (int i = 1; i <= g.loop_count; i++)
        db_buf_printf(out, "%d ", i % g.loop_count);
    db_buf_printf(out, "\n");
    return 1;
}

// Distance from (x, z) to the nearest riding surface of the course, leaving
// out the stretch of path `skip` within 40 ft of arc length s (pass -1 to
// leave out nothing).
static float db_clearance(const db_course *c, float x, float z, int skip, float s)
{
    float best = 1e30f;
    for (int p = 0; p < DB_PATH_COUNT; p++) {
        const db_path *path = &c->paths[p];
        for (int i = 0; i < path->count; i++) {
            const db_sample *q = &path->samples[i];
            if (p == skip) {
                float ds = fabsf(q->s - s);
                if (path->closed && path->length - ds < ds)
                    ds = path->length - ds;
                if (ds < 40)
                    continue;
            }
            float d = hypotf(q->x - x, q->z - z) - q->half_width;
            if (d < best)
                best = d;
        }
    }
    return best;
}

// Distance from (x, z) to the nearest point of a path's centre line.
static float db_centre_distance(const db_path *path, float x, float z)
{
    float best = 1e30f;
    for (int i = 0; i < path->count; i++)
        best = fminf(best, hypotf(path->samples[i].x - x, path->samples[i].z - z));
    return best;
}

static void db_statue_row(db_buf *out, float x, float z, float yaw, const char *name)
{
    db_buf_printf(out, "[%f %f %f] %f @%s.rk @%s.png @%s.shp\n", x, 0.0f, z, yaw, name, name, name);
}

// Tyre stacks at the apex of each tight turn (the sample of greatest
// curvature within 40 ft), on the inside.
static void db_tyre_stacks(db_buf *out, const db_course *c)
{
    const db_path *loop = &c->paths[DB_PATH_LOOP];
    for (int i = 0; i < loop->count; i++) {
        const db_sample *q = &loop->samples[i];
        float k = fabsf(q->curvature);
        if (k < 1.0f / 70)
            continue;
        int apex = 1;
        for (int d = -20; d <= 20 && apex; d++) {
            const db_sample *n =
                &loop->samples[((i + d) % loop->count + loop->count) % loop->count];
            if (d && (fabsf(n->curvature) > k || (fabsf(n->curvature) == k && d < 0)))
                apex = 0;
        }
        if (!apex)
            continue;
        float o = (q->curvature > 0 ? 1 : -1) * (q->half_width + 3);
        float x = q->x - q->tz * o, z = q->z + q->tx * o;
        if (db_clearance(c, x, z, DB_PATH_LOOP, q->s) < 6)
            continue;
        db_statue_row(out, x, z, 0, "tyrestack");
    }
}

// Banners on both sides of the start straight, facing across it. A
// banner's printed face is its local +z side, so each side's banners turn
// that face toward the straight (the cloth is two-sided: from behind, its
// text reads mirrored). None stands nearer the loop than the straight, where
// it would turn its back to the riders on the loop.
static void db_banners(db_buf *out, const db_course *c)
{
    const db_path *spur = &c->paths[DB_PATH_SPUR];
    for (float s = DB_GRID_S + 25; s < spur->length - 60; s += 30) {
        const db_sample *q = db_path_at(spur, s);
        for (int side = -1; side <= 1; side += 2) {
            float o = side * (q->half_width + 10);
            float x = q->x - q->tz * o, z = q->z + q->tx * o;
            if (db_clearance(c, x, z, DB_PATH_SPUR, q->s) < 8 ||
                db_centre_distance(&c->paths[DB_PATH_LOOP], x, z) < fabsf(o))
                continue;
            db_statue_row(out, x, z, atan2f(side * q->tz, -side * q->tx), "banner");
        }
    }
}

// Hay bales along the outside of every turn, tyre stacks at the apexes and
// banners along the start straight.
int db_make_statues(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    db_tyre_stacks(out, c);
    db_banners(out, c);
    for (int p = 0; p < DB_PATH_COUNT; p++) {
        const db_path *path = &c->paths[p];
        for (float s = 0; s < path->length; s += 7) {
            const db_sample *q = db_path_at(path, s);
            if (fabsf(q->curvature) < 1.0f / 150)
                continue;
            if (p == DB_PATH_SPUR && s > path->length - 60)
                continue;
            float o = (q->curvature > 0 ? -1 : 1) * (q->half_width + 4.5f);
            float x = q->x - q->tz * o, z = q->z + q->tx * o;
            if (db_clearance(c, x, z, p, s) < 6)
                continue; // another stretch runs here
            float yaw = atan2f(-q->tz, q->tx);
            db_buf_printf(out, "[%f %f %f] %f %s %s %s\n", x, 0.0f, z, yaw, "@haybale.rk",
                          "@haybale.png", "@haybale.shp");
        }
    }
    return 1;
}

// Trees and bushes scattered over the field away from the course and up the
// hills around it, with small tints so no two stands look alike. A
// billboard stands on its centre, so on a slope it sinks by the drop across
// its half width to keep its downhill edge on the ground; the steepest
// hillsides stay bare.
int db_make_billboards(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    float world = (c->side - 1) * c->def->cell;
    int wanted = (int)(world * world / 10700), placed = 0; // one to some 100 x 100 ft
    for (uint32_t i = 0; placed < wanted && i < 20000; i++) {
        uint32_t h = db_hash(i, (uint32_t)track, 41);
        float x = (h & 0xFFFF) / 65535.0f * world, z = (h >> 16) / 65535.0f * world;
        if (x < 20 || z < 20 || x > world - 20 || z > world - 20)
            continue;
        if (db_clearance(c, x, z, -1, 0) < 30)
            continue;
        float slope = hypotf(db_course_height(c, x + 2, z) - db_course_height(c, x - 2, z),
                             db_course_height(c, x, z + 2) - db_course_height(c, x, z - 2)) /
                      4;
        if (slope > 1)
            continue;
        uint32_t k = db_hash(i, 7, 43);
        int bush = k % 4 == 0;
        float size = bush ? 4 + (k >> 8) % 4 : 18 + (k >> 8) % 16, aspect = bush ? 1.6f : 0.7f;
        int g = 200 + (k >> 16) % 56, r = 190 + (k >> 20) % 50;
        db_buf_printf(out, "[%f %f %f] %f %f #%02x%02xd0#%s\n", x,
                      -0.5f - slope * size * aspect / 2, z, size, aspect, r, g,
                      bush ? "@bush1.png" : ((k >> 24) & 1 ? "@tree1.png" : "@tree2.png"));
        placed++;
    }
    return 1;
}

// The start flagger walks off the grid, the finish flagger stands at the
// line, and a corner flagger warns before each big jump.
int db_make_flaggers(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    const db_sample *g = db_path_at(&c->paths[DB_PATH_SPUR], DB_GRID_S + 14);
    float side = g->half_width + 8;
    db_buf_printf(out, "[%f %f %f] [%f %f %f] %f %f %f\n", g->x, 0.0f, g->z, g->x - g->tz * side,
                  0.0f, g->z + g->tx * side, 5.8f, 0.5f, 2.0f);
    db_buf_printf(out, "@flagger-board-up.png @flagger-board-turn.png @flagger-board-down.png "
                       "@flagger-walk.png @flagger-stand.png\n");
    const db_sample *f = db_path_at(&c->paths[DB_PATH_LOOP], DB_FINISH_S);
    float fo = f->half_width + 5;
    db_buf_printf(out, "[%f %f %f] %f %f\n", f->x - f->tz * fo, 0.0f, f->z + f->tx * fo, 5.8f,
                  0.6f);
    db_buf_printf(
        out, "@flagger-stand.png @flagger-crossed.png @flagger-white.png @flagger-checkered.png\n");
    db_gates gates;
    db_course_gates(c, &gates);
    const db_course_def *d = c->def;
    for (int i = 0; i < d->feature_count; i++) {
        const db_feature *ft = &d->features[i];
        if (ft->path != DB_PATH_LOOP || ft->kind == DB_BUMPS)
            continue;
        const db_sample *q = db_path_at(&c->paths[DB_PATH_LOOP], ft->s + ft->length * 0.5f);
        float o = q->half_width + 7;
        float x = q->x - q->tz * o, z = q->z + q->tx * o;
        if (db_clearance(c, x, z, DB_PATH_LOOP, q->s) < 6)
            x = q->x + q->tz * o, z = q->z - q->tx * o;
        int idx[4] = {-1, -1, -1, -1}, n = 0;
        for (int k = 0; k < gates.loop_count && n < 4; k++)
            if (gates.cp[k].s > ft->s - 110 && gates.cp[k].s < ft->s + ft->length + 20)
                idx[n++] = k;
        db_buf_printf(out, "[%f %f %f] %f %f %d %d %d %d @flagger-stand.png @flagger-yellow.png\n",
                      x, 0.0f, z, 5.8f, 0.5f, idx[0], idx[1], idx[2], idx[3]);
    }
    return 1;
}

// Sun, ambient light, sky, fog and the sun's lens flare.
int db_make_lighting(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    float sun[3];
    db_course_sun(c, sun);
    db_buf_printf(out, "sun_vector [%f %f %f]\n", sun[0], sun[1], sun[2]);
    db_buf_printf(out, "sun_color [%f %f %f]\n", DB_SUN_COLOR[0], DB_SUN_COLOR[1], DB_SUN_COLOR[2]);
    db_buf_printf(out, "ambient [%f %f %f]\n", DB_AMBIENT[0], DB_AMBIENT[1], DB_AMBIENT[2]);
    db_buf_printf(out, "global_ambient [%f %f %f]\n", DB_GLOBAL_AMBIENT[0], DB_GLOBAL_AMBIENT[1],
                  DB_GLOBAL_AMBIENT[2]);
    static const char *sky[6][2] = {{"sky_n", "@sky-n.ppm"}, {"sky_e", "@sky-e.ppm"},
                                    {"sky_s", "@sky-s.ppm"}, {"sky_w", "@sky-w.ppm"},
                                    {"sky_u", "@sky-u.ppm"}, {"sky_env", "@sky-env.ppm"}};
    for (int i = 0; i < 6; i++)
        db_buf_printf(out, "%s %s\n", sky[i][0], sky[i][1]);
    db_buf_printf(out, "fog [%f %f %f] %f\n", DB_FOG[0], DB_FOG[1], DB_FOG[2], DB_FOG[3]);
    // flare elements: [across along] [r g b] size texture
    static const struct {
        float a, b, r, g, bl, size;
        const char *tex;
    } el[] = {
        {0, 1.0f, 1.0f, 0.95f, 0.85f, 0.35f, "@flare-glow.png"},
        {0, 0.55f, 0.5f, 0.6f, 1.0f, 0.05f, "@flare-disc.png"},
        {0, 0.2f, 0.6f, 1.0f, 0.6f, 0.03f, "@flare-disc.png"},
        {0, -0.3f, 1.0f, 0.7f, 0.4f, 0.08f, "@flare-ring.png"},
        {0, -0.6f, 0.4f, 0.5f, 1.0f, 0.04f, "@flare-disc.png"},
        {0, -1.0f, 0.8f, 0.5f, 0.9f, 0.12f, "@flare-ring.png"},
    };
    for (const auto &e : el)
        db_buf_printf(out, "flare_element [%f %f] [%f %f %f] %f %s\n", e.a, e.b, e.r, e.g, e.bl,
                      e.size, e.tex);
    db_buf_printf(out, "flare_vector [%f %f %f]\n", sun[0], sun[1], sun[2]);
    return 1;
}
