// Laying out a course: resampling the control curves, the track bed with its
// features and berms, and the height field around it.
#include "tools/databuilder/db_course.h"

#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_tiles.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const int DB_CURVE_STEPS = 64;      // spline pieces per control segment
static const float DB_BED_SMOOTH_FT = 40;  // ground smoothing along the bed
static const float DB_TURN_SMOOTH_FT = 16; // curvature smoothing (berm run-in)
static const float DB_SHOULDER_FT = 18;    // blend from track edge to ground
static const float DB_BANK_GAIN = 22;      // bank slope per unit curvature
static const float DB_JOIN_FT = 12;        // where two paths meet, the width of their blend
static const float DB_BANK_MAX = 0.6f;

static void *db_alloc(size_t n)
{
    void *p = calloc(1, n);
    if (!p) {
        fprintf(stderr, "databuilder: out of memory\n");
        exit(1);
    }
    return p;
}

static float db_smoothstep(float t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return t * t * (3 - 2 * t);
}

// Catmull-Rom point between p1 and p2.
static db_point db_catmull(db_point p0, db_point p1, db_point p2, db_point p3, float t)
{
    float t2 = t * t, t3 = t2 * t;
    db_point r;
    r.x = 0.5f * (2 * p1.x + (p2.x - p0.x) * t + (2 * p0.x - 5 * p1.x + 4 * p2.x - p3.x) * t2 +
                  (3 * p1.x - p0.x - 3 * p2.x + p3.x) * t3);
    r.z = 0.5f * (2 * p1.z + (p2.z - p0.z) * t + (2 * p0.z - 5 * p1.z + 4 * p2.z - p3.z) * t2 +
                  (3 * p1.z - p0.z - 3 * p2.z + p3.z) * t3);
    return r;
}

static db_point db_ctrl(const db_point *pts, int n, int i, int closed)
{
    if (closed)
        return pts[((i % n) + n) % n];
    if (i < 0) { // extend the open ends straight
        db_point a = pts[0], b = pts[1];
        return db_point{2 * a.x - b.x, 2 * a.z - b.z};
    }
    if (i >= n) {
        db_point a = pts[n - 1], b = pts[n - 2];
        return db_point{2 * a.x - b.x, 2 * a.z - b.z};
    }
    return pts[i];
}

// Dense polyline of the curve, then resampled every DB_SAMPLE_STEP_FT.
static void db_path_build(db_path *p, const db_point *pts, int n, int closed)
{
    int segs = closed ? n : n - 1;
    int dense_n = segs * DB_CURVE_STEPS + 1;
    db_point *dense = (db_point *)db_alloc(sizeof(db_point) * (size_t)dense_n);
    float *acc = (float *)db_alloc(sizeof(float) * (size_t)dense_n);
    for (int s = 0; s < segs; s++)
        for (int k = 0; k < DB_CURVE_STEPS; k++)
            dense[s * DB_CURVE_STEPS + k] =
                db_catmull(db_ctrl(pts, n, s - 1, closed), db_ctrl(pts, n, s, closed),
                           db_ctrl(pts, n, s + 1, closed), db_ctrl(pts, n, s + 2, closed),
                           (float)k / DB_CURVE_STEPS);
    dense[dense_n - 1] = db_ctrl(pts, n, segs, closed);
    for (int i = 1; i < dense_n; i++)
        acc[i] = acc[i - 1] + hypotf(dense[i].x - dense[i - 1].x, dense[i].z - dense[i - 1].z);
    p->length = acc[dense_n - 1];
    p->closed = closed;
    p->count = (int)(p->length / DB_SAMPLE_STEP_FT) + (closed ? 0 : 1);
    p->samples = (db_sample *)db_alloc(sizeof(db_sample) * (size_t)p->count);
    int j = 0;
    for (int i = 0; i < p->count; i++) {
        float s = (float)i * DB_SAMPLE_STEP_FT;
        while (j < dense_n - 2 && acc[j + 1] < s)
            j++;
        float len = acc[j + 1] - acc[j];
        float t = len > 0 ? (s - acc[j]) / len : 0;
        db_sample *q = &p->samples[i];
        q->s = s;
        q->x = dense[j].x + (dense[j + 1].x - dense[j].x) * t;
        q->z = dense[j].z + (dense[j + 1].z - dense[j].z) * t;
    }
    free(dense);
    free(acc);
}

static int db_wrap(const db_path *p, int i)
{
    if (p->closed)
        return ((i % p->count) + p->count) % p->count;
    return i < 0 ? 0 : (i >= p->count ? p->count - 1 : i);
}

// Tangents by central differences; curvature as turn angle per foot,
// smoothed so berms build up before a turn and ease out after it.
static void db_path_tangents(db_path *p)
{
    for (int i = 0; i < p->count; i++) {
        const db_sample *a = &p->samples[db_wrap(p, i - 1)], *b = &p->samples[db_wrap(p, i + 1)];
        float dx = b->x - a->x, dz = b->z - a->z, l = hypotf(dx, dz);
        p->samples[i].tx = l > 0 ? dx / l : 1;
        p->samples[i].tz = l > 0 ? dz / l : 0;
    }
    float *raw = (float *)db_alloc(sizeof(float) * (size_t)p->count);
    for (int i = 0; i < p->count; i++) {
        const db_sample *a = &p->samples[db_wrap(p, i - 1)], *b = &p->samples[db_wrap(p, i + 1)];
        float cross = a->tx * b->tz - a->tz * b->tx, dot = a->tx * b->tx + a->tz * b->tz;
        raw[i] = atan2f(cross, dot) / (2.0f * DB_SAMPLE_STEP_FT);
    }
    int r = (int)(DB_TURN_SMOOTH_FT / DB_SAMPLE_STEP_FT);
    for (int i = 0; i < p->count; i++) {
        float sum = 0;
        for (int k = -r; k <= r; k++)
            sum += raw[db_wrap(p, i + k)];
        p->samples[i].curvature = sum / (float)(2 * r + 1);
    }
    free(raw);
}

// How far up the hills along the border the ground stands, u running from 0
// where they begin to 1 at the border: level at the foot, ever steeper
// toward the top.
static float db_rim_rise(float u)
{
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    return 0.5f * u * u + 0.5f * u * u * u * u;
}

// The untouched ground: a gently rolling plain, closed in along the border
// by hills that rise ever more steeply to about rim (more in the corners).
// No bike climbs near their top, so every eye on the land stands below the
// border and sees hills against the sky in every direction, never the
// world's edge.
static float db_ground_at(const db_course_def *d, float world, float x, float z)
{
    float h = d->ground_base;
    h += d->hills *
         (sinf(x * 0.0113f + 1.3f) * sinf(z * 0.0091f + 0.4f) +
          0.45f * sinf(x * 0.0231f + z * 0.0173f + 2.1f) + 0.25f * sinf(x * 0.051f - z * 0.043f));
    float band = d->rim_band;
    float ex = db_rim_rise((band - fminf(x, world - x)) / band);
    float ez = db_rim_rise((band - fminf(z, world - z)) / band);
    if (ex > 0 || ez > 0) {
        float peaks = 0.8f + 0.4f * db_fbm(x / 180.0f, z / 180.0f, 91, 3, 0);
        h += d->rim * peaks * (ex + ez - 0.5f * ex * ez);
    }
    return h;
}

// Height of one feature at arc length s (0 outside it).
static float db_feature_height(const db_feature *f, float s)
{
    float u = (s - f->s) / f->length;
    if (u < 0 || u > 1)
        return 0;
    switch (f->kind) {
    case DB_TABLETOP: { // 30 % up, 40 % table, 30 % down
        if (u < 0.3f)
            return f->height * db_smoothstep(u / 0.3f);
        if (u < 0.7f)
            return f->height;
        return f->height * db_smoothstep((1 - u) / 0.3f);
    }
    case DB_DOUBLE: { // take-off to 30 %, gap, landing crest 20 ft past the lip
        // The face steepens toward a 25-degree lip, so a rider at a cruising
        // 40 ft/s flies the gap and lands on the long down-slope; a lip that
        // flattens out drops him into the gap and the landing's face.
        float x = u * f->length, lip = 0.3f * f->length, drop = 0.34f * f->length;
        float crest = lip + 20, face = fmaxf(crest - 8, drop);
        if (x < lip) { // h (x / lip)^k has the slope k h / lip at the lip: tan 25°
            float k = fmaxf(0.466f * lip / f->height, 1.5f);
            return f->height * powf(x / lip, k);
        }
        if (x < drop)
            return f->height * db_smoothstep((drop - x) / (drop - lip));
        if (x < face)
            return 0;
        if (x < crest)
            return f->height * db_smoothstep((x - face) / (crest - face));
        return f->height * db_smoothstep((f->length - x) / (f->length - crest));
    }
    case DB_BUMPS: {
        float k = u * (float)f->count;
        float ph = k - floorf(k);
        return f->height * 0.5f * (1 - cosf(ph * 6.2831853f));
    }
    }
    return 0;
}

static float db_width_at(const db_width *w, int n, float s)
{
    if (n == 0)
        return 14;
    if (s <= w[0].s)
        return w[0].half_width;
    for (int i = 1; i < n; i++)
        if (s <= w[i].s) {
            float t = (s - w[i - 1].s) / (w[i].s - w[i - 1].s);
            return w[i - 1].half_width + (w[i].half_width - w[i - 1].half_width) * db_smoothstep(t);
        }
    return w[n - 1].half_width;
}

static void db_path_bed(db_course *c, int which, float world)
{
    const db_course_def *d = c->def;
    db_path *p = &c->paths[which];
    float *g = (float *)db_alloc(sizeof(float) * (size_t)p->count);
    for (int i = 0; i < p->count; i++)
        g[i] = db_ground_at(d, world, p->samples[i].x, p->samples[i].z);
    int r = (int)(DB_BED_SMOOTH_FT / DB_SAMPLE_STEP_FT);
    for (int i = 0; i < p->count; i++) {
        db_sample *q = &p->samples[i];
        float sum = 0;
        for (int k = -r; k <= r; k++)
            sum += g[db_wrap(p, i + k)];
        q->bed = sum / (float)(2 * r + 1);
        for (int f = 0; f < d->feature_count; f++)
            if (d->features[f].path == which)
                q->bed += db_feature_height(&d->features[f], q->s);
        if (which == DB_PATH_LOOP)
            q->half_width = db_width_at(d->loop_width, d->loop_width_count, q->s);
        else
            q->half_width = db_width_at(d->spur_width, d->spur_width_count, q->s);
        float b = fabsf(q->curvature) * DB_BANK_GAIN;
        q->bank = b > DB_BANK_MAX ? DB_BANK_MAX : b;
    }
    free(g);
}

// Lets the spur's bed run into the loop's so the join has no step.
static void db_spur_join(db_course *c)
{
    db_path *loop = &c->paths[DB_PATH_LOOP], *spur = &c->paths[DB_PATH_SPUR];
    const db_sample *end = &spur->samples[spur->count - 1];
    int best = 0;
    float bd = 1e30f;
    for (int i = 0; i < loop->count; i++) {
        float dx = loop->samples[i].x - end->x, dz = loop->samples[i].z - end->z;
        if (dx * dx + dz * dz < bd)
            bd = dx * dx + dz * dz, best = i;
    }
    c->merge_s = loop->samples[best].s;
    float blend = 80;
    for (int i = 0; i < spur->count; i++) {
        db_sample *q = &spur->samples[i];
        float t = db_smoothstep(1 - (spur->length - q->s) / blend);
        if (t <= 0)
            continue;
        int li = db_wrap(loop, best - (int)((spur->length - q->s) / DB_SAMPLE_STEP_FT));
        q->bed += (loop->samples[li].bed - q->bed) * t;
        q->bank += (loop->samples[li].bank - q->bank) * t;
        q->curvature += (loop->samples[li].curvature - q->curvature) * t;
    }
}

// Surface height across the track at lateral offset o (left positive) from
// sample q, and how much of the riding surface is there (1 on the track).
static float db_cross_section(const db_sample *q, float o, float ground, float *on_track)
{
    float out = q->curvature > 0 ? -o : o; // offset toward the outside of the turn
    float w = q->half_width;
    float lift_edge = q->bank * w;
    float e = fabsf(o) - w;
    if (e <= 0) {
        *on_track = 1;
        return q->bed + q->bank * (out + w) * 0.5f;
    }
    *on_track = 1 - db_smoothstep(e / 6);
    float edge = q->bed + (out > 0 ? lift_edge : 0);
    if (out > 0 && q->bank > 0.05f)
        edge += q->bank * fminf(e, 4.0f); // berm lip
    return edge + (ground - edge) * db_smoothstep(e / DB_SHOULDER_FT);
}

// Rasters one path: for each cell its nearest sample's surface, with e the
// cell's distance beyond that sample's track edge.
static void db_path_raster(const db_course *c, const db_path *p, float *best, float *h, float *on)
{
    const db_course_def *d = c->def;
    int side = c->side;
    for (int i = 0; i < p->count; i++) {
        const db_sample *q = &p->samples[i];
        float reach = q->half_width + DB_SHOULDER_FT + 4;
        int x0 = (int)floorf((q->x - reach) / d->cell), x1 = (int)ceilf((q->x + reach) / d->cell);
        int z0 = (int)floorf((q->z - reach) / d->cell), z1 = (int)ceilf((q->z + reach) / d->cell);
        for (int iz = z0 < 0 ? 0 : z0; iz <= z1 && iz < side; iz++)
            for (int ix = x0 < 0 ? 0 : x0; ix <= x1 && ix < side; ix++) {
                float dx = ix * d->cell - q->x, dz = iz * d->cell - q->z;
                float along = dx * q->tx + dz * q->tz;
                float o = -dx * q->tz + dz * q->tx;
                float e = hypotf(dx, dz) - q->half_width;
                size_t k = (size_t)iz * side + ix;
                if (e >= best[k])
                    continue;
                best[k] = e;
                // interpolate the bed along the path between neighbouring samples
                db_sample m = *q;
                const db_sample *nb = &p->samples[db_wrap(p, i + (along >= 0 ? 1 : -1))];
                float t = fminf(fabsf(along) / DB_SAMPLE_STEP_FT, 1.0f);
                m.bed += (nb->bed - q->bed) * t;
                h[k] = db_cross_section(&m, o, c->ground[k], &on[k]);
            }
    }
}

static void db_course_raster(db_course *c, float world)
{
    const db_course_def *d = c->def;
    int side = c->side;
    size_t n = (size_t)side * (size_t)side;
    c->heights = (float *)db_alloc(sizeof(float) * n);
    c->ground = (float *)db_alloc(sizeof(float) * n);
    c->track = (float *)db_alloc(sizeof(float) * n);
    float *best[DB_PATH_COUNT], *h[DB_PATH_COUNT], *on[DB_PATH_COUNT];
    for (int pi = 0; pi < DB_PATH_COUNT; pi++) {
        best[pi] = (float *)db_alloc(sizeof(float) * n);
        h[pi] = (float *)db_alloc(sizeof(float) * n);
        on[pi] = (float *)db_alloc(sizeof(float) * n);
    }
    for (int iz = 0; iz < side; iz++)
        for (int ix = 0; ix < side; ix++) {
            size_t k = (size_t)iz * side + ix;
            c->ground[k] = c->heights[k] = db_ground_at(d, world, ix * d->cell, iz * d->cell);
            for (int pi = 0; pi < DB_PATH_COUNT; pi++) {
                best[pi][k] = DB_SHOULDER_FT + 2;
                h[pi][k] = c->ground[k];
                on[pi][k] = 0;
            }
        }
    for (int pi = 0; pi < DB_PATH_COUNT; pi++)
        db_path_raster(c, &c->paths[pi], best[pi], h[pi], on[pi]);
    // The nearer path gives the surface; where the other comes within
    // DB_JOIN_FT of being as near, the two are mixed, half and half where
    // they are equally near, so the start funnel runs into the last
    // hairpin's bank without a step.
    static_assert(DB_PATH_COUNT == 2, "the blend mixes the loop and the spur");
    for (size_t k = 0; k < n; k++) {
        int a = best[1][k] < best[0][k], b = 1 - a;
        if (best[a][k] >= DB_SHOULDER_FT + 2)
            continue;
        float w = 0;
        if (best[b][k] < DB_SHOULDER_FT + 2)
            w = 0.5f * (1 - db_smoothstep((best[b][k] - best[a][k]) / DB_JOIN_FT));
        c->heights[k] = h[a][k] + (h[b][k] - h[a][k]) * w;
        c->track[k] = on[a][k] + (on[b][k] - on[a][k]) * w;
    }
    for (int pi = 0; pi < DB_PATH_COUNT; pi++) {
        free(best[pi]);
        free(h[pi]);
        free(on[pi]);
    }
    c->min_height = c->max_height = c->heights[0];
    for (size_t k = 0; k < n; k++) {
        if (c->heights[k] < c->min_height)
            c->min_height = c->heights[k];
        if (c->heights[k] > c->max_height)
            c->max_height = c->heights[k];
    }
    // round the range outward to whole feet so the header reads cleanly
    c->min_height = floorf(c->min_height) - 1;
    c->max_height = ceilf(c->max_height) + 1;
}

static void db_course_tiles(db_course *c);

static db_course db_courses[8];
static int db_courses_built[8];

const db_course *db_course_get(int i)
{
    const db_course_def *defs = db_course_defs();
    for (int k = 0; k <= i; k++)
        if (!defs[k].folder)
            return 0;
    if (i >= 8)
        return 0;
    db_course *c = &db_courses[i];
    if (db_courses_built[i])
        return c;
    const db_course_def *d = &defs[i];
    memset(c, 0, sizeof *c);
    c->def = d;
    c->tiles = 1 << d->levels;
    c->side = 2 * c->tiles + 1;
    float world = (float)(2 * c->tiles) * d->cell;
    db_path_build(&c->paths[DB_PATH_LOOP], d->loop, d->loop_count, 1);
    db_path_build(&c->paths[DB_PATH_SPUR], d->spur, d->spur_count, 0);
    for (int p = 0; p < DB_PATH_COUNT; p++)
        db_path_tangents(&c->paths[p]);
    for (int p = 0; p < DB_PATH_COUNT; p++)
        db_path_bed(c, p, world);
    db_spur_join(c);
    db_course_raster(c, world);
    db_course_tiles(c);
    db_courses_built[i] = 1;
    return c;
}

const db_sample *db_path_at(const db_path *p, float s)
{
    int i = (int)floorf(s / DB_SAMPLE_STEP_FT + 0.5f);
    return &p->samples[db_wrap(p, i)];
}

float db_course_height(const db_course *c, float x, float z)
{
    float fx = x / c->def->cell, fz = z / c->def->cell;
    int ix = (int)floorf(fx), iz = (int)floorf(fz);
    float u = fx - ix, v = fz - iz;
    auto at = [c](int a, int b) {
        a = a < 0 ? 0 : (a >= c->side ? c->side - 1 : a);
        b = b < 0 ? 0 : (b >= c->side ? c->side - 1 : b);
        return c->heights[(size_t)b * c->side + a];
    };
    float h0 = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * u;
    float h1 = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * u;
    return h0 + (h1 - h0) * v;
}

// Tile map: a cell's corners show grass where the riding surface has faded
// out; mixed corners take the transition tile of that corner mask, and
// plain cells mix in the alternate looks.
static int db_corner_grass(const db_course *c, int sx, int sz)
{
    return c->track[(size_t)sz * c->side + sx] < 0.5f;
}

static void db_course_tiles(db_course *c)
{
    int t = c->tiles;
    c->tilemap = (uint8_t *)db_alloc((size_t)t * t);
    for (int tz = 0; tz < t; tz++)
        for (int tx = 0; tx < t; tx++) {
            int mask = db_corner_grass(c, 2 * tx, 2 * tz) << 3 |
                       db_corner_grass(c, 2 * tx + 2, 2 * tz) << 2 |
                       db_corner_grass(c, 2 * tx, 2 * tz + 2) << 1 |
                       db_corner_grass(c, 2 * tx + 2, 2 * tz + 2);
            int variant = (db_hash((uint32_t)tx, (uint32_t)tz, 5) >> 8) % 3 == 0;
            c->tilemap[(size_t)tz * t + tx] = (uint8_t)db_tile_for_mask(mask, variant);
        }
}
