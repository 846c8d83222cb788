// Saving a terrain into a track folder.
//
// The header "terrain.hf" carries no ':' so the samples always come from the
// 16-bit "terrain.png", quantised over the current height range. The files
// are saved together through the file layer's saver (fs_save_all): each is
// written whole under a temporary name and synced, and only when all of them
// succeeded are they renamed into place, so a failed save leaves the
// previous files untouched. (A save that must land whole across files, the
// editor's, writes into a staging folder: base/fs_stage.cpp.)
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/image.h"
#include "base/tex.h"
#include "base/util_alloc.h"
#include "base/util_console.h"
#include "terrain/terrain.h"

namespace {

enum { SAVED_FILES = 6 };

struct save_job {
    const char *name;
    int (*write)(stream *s, void *t); // t: the terrain being saved
};

// A file that has no path to be saved under; the saver says every other
// failure itself.
void print_cant_open(const char *name)
{
    char msg[1000];
    snprintf(msg, sizeof msg, "Can't open '%.900s': there is no track folder for it", name);
    util_console_print(msg);
}

int write_hf(stream *s, void *context)
{
    const terrain *t = (const terrain *)context;
    fs_printf(s, "%d %f %f %f\n", t->levels, t->cell_size, t->min_height, t->max_height);
    return 1;
}

int write_png(stream *s, void *context)
{
    const terrain *t = (const terrain *)context;
    size_t total = (size_t)t->side * t->side;
    uint16_t *px = (uint16_t *)mem_alloc_or_die(total * sizeof(uint16_t));
    float range = t->max_height - t->min_height;
    // A flat terrain has no range to spread: every sample is 0, which loads
    // back as the minimum, that is the one height.
    float scale = range > 0.0f ? 1.0f / range : 0.0f;
    for (size_t i = 0; i < total; i++) {
        float v = (t->heights[i] - t->min_height) * scale * 65535.0f + 0.5f;
        px[i] = (uint16_t)(v <= 0.0f ? 0 : v >= 65535.0f ? 65535 : (int)v);
    }
    int ok = img_write_png_grey16_stream(s, px, t->side, t->side);
    free(px);
    return ok;
}

int write_ppm(stream *s, const terrain *t, int doubled)
{
    fs_printf(s, "P6\n%d %d\n255\n", t->side, t->side);
    size_t bytes = (size_t)t->side * t->side * 3;
    uint8_t buf[4096];
    for (size_t done = 0; done < bytes;) {
        size_t n = bytes - done < sizeof buf ? bytes - done : sizeof buf;
        for (size_t i = 0; i < n; i++) {
            int v = t->shading[done + i];
            buf[i] = (uint8_t)(doubled ? (v * 2 > 255 ? 255 : v * 2) : v);
        }
        fs_write(s, buf, (int)n);
        done += n;
    }
    return 1;
}

int write_shading(stream *s, void *t) { return write_ppm(s, (const terrain *)t, 1); }
int write_shading_x2(stream *s, void *t) { return write_ppm(s, (const terrain *)t, 0); }

int write_tilemap(stream *s, void *context)
{
    const terrain *t = (const terrain *)context;
    int tiles = terrain_tiles_per_side(t);
    fs_write(s, t->tile_map, tiles * tiles);
    return 1;
}

int write_decals(stream *s, void *context)
{
    const terrain *t = (const terrain *)context;
    for (int i = 0; i < t->decals.count; i++) {
        const decal *d = (const decal *)util_array_at(&t->decals, i);
        const char *name = t->render_mode == 1 ? tex_image_name(d->pixels) : tex_name(d->texture);
        if (name)
            fs_printf(s, "[%f %f] %f %f %f %s\n", d->x, d->z, d->angle, d->size, d->aspect, name);
    }
    return 1;
}

const save_job jobs[SAVED_FILES] = {
    {"terrain.hf", write_hf},       {"terrain.png", write_png},
    {"shading.ppm", write_shading}, {"shadingx2.ppm", write_shading_x2},
    {"tilemap", write_tilemap},     {"decals", write_decals},
};

} // namespace

int terrain_save(terrain *t, const char *folder)
{
    if (!t->heights || !t->shading || !t->tile_map)
        return 0;
    terrain_update_height_range(t);
    // Real paths, so every temporary file lands beside the file it replaces.
    char dir[FS_PATH_MAX + 1];
    if (!terrain_real_path(folder, dir, sizeof dir)) {
        print_cant_open(jobs[0].name);
        return 0;
    }
    char names[SAVED_FILES][FS_PATH_MAX + 1];
    fs_save_job save[SAVED_FILES];
    int count = 0;
    for (int i = 0; i < SAVED_FILES; i++) {
        if (jobs[i].write == write_decals && !t->decals.items)
            continue;
        int n = snprintf(names[count], sizeof names[0], "%s/%s", dir, jobs[i].name);
        if (n <= 0 || n >= (int)sizeof names[0]) {
            print_cant_open(jobs[i].name);
            return 0;
        }
        save[count] = {names[count], jobs[i].write, t, jobs[i].name};
        count++;
    }
    return fs_save_all(save, count, nullptr);
}
