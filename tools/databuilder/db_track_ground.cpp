// Track folder files laid on the ground: "shadows.pgm" and "decals", and the
// baked shadows the shading uses.
#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_course.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_image.h"
#include "tools/databuilder/db_tiles.h"

#include <math.h>
#include <stdlib.h>

// Bakes the sun's shadows over a course's height field and writes the ground files that depend on
// the course. db_course_sun scales the sun direction to length 1, so the defined vector must not
// be zero. db_course_shadows marches along that direction and returns a buffer the caller frees;
// db_make_shadows_pgm inverts it for the file, while the terrain code takes it as it is. The file
// makers return 0 when the track has no course.
void db_course_sun(const db_course *c, float out[3])
{
    const float *s = c->def->sun;
    float l = sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (int i = 0; i < 3; i++)
        out[i] = s[i] / l;
}

// In-memory shadow per sample (0 none .. 255 full), by marching from each
// sample toward the sun over the height field, then softened.
uint8_t *db_course_shadows(const db_course *c)
{
    int side = c->side;
    float cell = c->def->cell, sun[3];
    db_course_sun(c, sun);
    float hor = sqrtf(sun[0] * sun[0] + sun[2] * sun[2]);
    float *hard = (float *)calloc((size_t)side * side, sizeof(float));
    uint8_t *s = (uint8_t *)calloc((size_t)side * side, 1);
    // Running out of memory ends the program, so callers never get a null buffer.
    if (!hard || !s)
        exit(1);
    // Stepping less than a cell keeps narrow ridges from being jumped. rise is the ray's climb per
    // unit of ground distance; a sun straight overhead has no horizontal part, so the march is
    // skipped and nothing is shadowed.
    float step = cell * 0.75f, rise = hor > 0 ? sun[1] / hor : 1e9f;
    for (int iz = 0; iz < side; iz++)
        for (int ix = 0; ix < side; ix++) {
            // The 0.2 lift keeps a sample from being shadowed by its own ground.
            float x = ix * cell, z = iz * cell, h = c->heights[(size_t)iz * side + ix] + 0.2f;
            float dx = hor > 0 ? sun[0] / hor : 0, dz = hor > 0 ? sun[2] / hor : 0;
            for (float t = step; t < 600 && hor > 0; t += step) {
                float px = x + dx * t, pz = z + dz * t;
                if (px < 0 || pz < 0 || px > (side - 1) * cell || pz > (side - 1) * cell)
                    break;
                float ray = h + t * rise;
                // No ground stands above max_height, so a ray past it is lit. A max_height set too
                // low would lose shadows.
                if (ray > c->max_height)
                    break;
                if (db_course_height(c, px, pz) > ray) {
                    hard[(size_t)iz * side + ix] = 1;
                    break;
                }
            }
        }
    for (int iz = 0; iz < side; iz++)
        for (int ix = 0; ix < side; ix++) {
            float sum = 0;
            int n = 0;
            for (int dz = -1; dz <= 1; dz++)
                for (int dx = -1; dx <= 1; dx++) {
                    int ax = ix + dx, az = iz + dz;
                    if (ax < 0 || az < 0 || ax >= side || az >= side)
                        continue;
                    // Only neighbours inside the field count, 4 at a corner, so borders are not
                    // lightened.
                    sum += hard[(size_t)az * side + ax], n++;
                }
            // Full shadow is 150, not 255; three shadowed samples of nine give 50.
            s[(size_t)iz * side + ix] =
                (uint8_t)(sum / n * 150 + 0.5f); // shadows keep some sky light
        }
    free(hard);
    return s;
}

int db_make_shadows_pgm(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    uint8_t *s = db_course_shadows(c);
    size_t n = (size_t)c->side * c->side;
    for (size_t k = 0; k < n; k++)
        s[k] = (uint8_t)(255 - s[k]); // the file keeps it inverted
    int ok = db_pgm(out, s, c->side, c->side);
    free(s);
    return ok;
}

// Decals: a painted finish line across the loop and tyre ruts laid along the
// course where riders brake and turn.
int db_make_decals(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    const db_path *loop = &c->paths[DB_PATH_LOOP];
    const db_sample *f = db_path_at(loop, DB_FINISH_S);
    // A quarter turn from the angle used for ruts, so the picture's width lies across the course.
    float across = atan2f(-f->tx, -f->tz);
    // The last two numbers multiply to the full course width: a half width of 15 gives 1.5 and 20,
    // or 30.
    db_buf_printf(out, "[%f %f] %f %f %f %s\n", f->x, f->z, across, 1.5f, 2 * f->half_width / 1.5f,
                  "@decal-finish.png");
    for (float s = 40; s < loop->length - 40; s += 55) {
        const db_sample *q = db_path_at(loop, s);
        uint32_t h = db_hash((uint32_t)s, (uint32_t)track, 9);
        // The low hash byte maps to -0.5 to 0.5, so rut centres stay within half the half width of
        // the centre line, and the same track repeats the same layout.
        float off = ((h & 255) / 255.0f - 0.5f) * q->half_width;
        float x = q->x - q->tz * off, z = q->z + q->tx * off;
        float along = atan2f(-q->tz, q->tx);
        db_buf_printf(out, "[%f %f] %f %f %f %s\n", x, z, along, 6.0f, 5.0f, "@decal-ruts.png");
    }
    return 1;
}
