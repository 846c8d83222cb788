// The track's ground files made by the game's own terrain code: the laid-out
// heights, tile map and baked shadows go into a terrain record, every sample
// is lit with the terrain's shading rule under the track's sun, and the
// terrain saver writes "terrain.hf" (header only), "terrain.png",
// "shadingx2.ppm" and "tilemap", which are read back from a private
// temporary folder. The terrain loader reading them again is the check.
#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_course.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_image.h"

#include "terrain/terrain.h"
#include "terrain/track.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { DB_SAVED_HF, DB_SAVED_PNG, DB_SAVED_SHADING, DB_SAVED_TILEMAP, DB_SAVED_COUNT };
static const char *const db_saved_names[DB_SAVED_COUNT] = {"terrain.hf", "terrain.png",
                                                           "shadingx2.ppm", "tilemap"};
static const char *const db_other_saved[] = {"shading.ppm", "decals"}; // written too, not used

static db_buf db_saved[8][DB_SAVED_COUNT];
static int db_saved_done[8];
static terrain db_record; // large (scratch buffer): static, like the game's

static int db_read_into(const char *path, db_buf *out)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        db_buf_put(out, block, n);
    int ok = !ferror(f);
    fclose(f);
    return ok;
}

static void db_set_lighting(const db_course *c)
{
    db_course_sun(c, current_lighting.sun_vector);
    memcpy(current_lighting.sun_color, DB_SUN_COLOR, sizeof DB_SUN_COLOR);
    memcpy(current_lighting.ambient, DB_AMBIENT, sizeof DB_AMBIENT);
}

// Lighting from the terrain's rule, with a little paint: the riding surface
// a shade darker where wheels have packed it, the field mottled.
static void db_shade(terrain *t, const db_course *c)
{
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++) {
            size_t k = (size_t)z * t->side + x;
            uint8_t lit[3];
            terrain_shade_vertex(t, x, z, lit);
            float mottle = (db_fbm(x / 24.0f, z / 24.0f, 77, 3, 0) - 0.5f) * 0.12f;
            float packed = c->track[k] * 0.08f;
            for (int i = 0; i < 3; i++) {
                long v = lroundf(lit[i] * (1 + mottle - packed * (i == 0 ? 0.5f : 1.0f)));
                t->shading[k * 3 + i] = (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
}

static int db_terrain_save_all(int track)
{
    const db_course *c = db_course_get(track);
    if (!c || track >= 8)
        return 0;
    terrain *t = &db_record;
    terrain_reset(t);
    if (!terrain_init_flat(t, c->def->levels, c->def->cell, 0) ||
        !terrain_set_heights(t, c->heights))
        return 0;
    uint8_t *shadow = db_course_shadows(c);
    memcpy(t->shadows, shadow, (size_t)t->side * t->side);
    free(shadow);
    memcpy(t->tile_map, c->tilemap, (size_t)c->tiles * c->tiles);
    db_set_lighting(c);
    db_shade(t, c);
    char dir[] = "/tmp/trelvane-terrain-XXXXXX";
    int ok = mkdtemp(dir) != 0 && terrain_save(t, dir);
    for (int i = 0; i < DB_SAVED_COUNT; i++) {
        char path[128];
        snprintf(path, sizeof path, "%s/%s", dir, db_saved_names[i]);
        ok = ok && db_read_into(path, &db_saved[track][i]);
        unlink(path);
    }
    for (const char *other : db_other_saved) {
        char path[128];
        snprintf(path, sizeof path, "%s/%s", dir, other);
        unlink(path);
    }
    rmdir(dir);
    terrain_free(t);
    db_saved_done[track] = ok;
    return ok;
}

static int db_saved_file(db_buf *out, int track, int which)
{
    if (track < 0 || track >= 8)
        return 0;
    if (!db_saved_done[track] && !db_terrain_save_all(track)) {
        fprintf(stderr, "databuilder: saving the terrain of track %d failed\n", track);
        return 0;
    }
    db_buf_put(out, db_saved[track][which].bytes, db_saved[track][which].len);
    return 1;
}

int db_make_terrain_hf(db_buf *out, int track) { return db_saved_file(out, track, DB_SAVED_HF); }
int db_make_terrain_png(db_buf *out, int track) { return db_saved_file(out, track, DB_SAVED_PNG); }
int db_make_shading_ppm(db_buf *out, int track)
{
    return db_saved_file(out, track, DB_SAVED_SHADING);
}
int db_make_tilemap(db_buf *out, int track) { return db_saved_file(out, track, DB_SAVED_TILEMAP); }
