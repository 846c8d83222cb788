// Saving the track's object files (editor): "billboards", "statues" and,
// through track_gates.cpp, "timing_gates". Each file is saved through the
// file layer's saver (fs_save): written whole under a temporary name, synced
// and only then renamed over the old file, so a failed save or a crash
// leaves the old file as it was.
#include <stdio.h>
#include <string.h>

#include "base/fs.h"
#include "base/tex.h"
#include "base/util_console.h"
#include "terrain/track.h"
#include "terrain/track_private.h"

static int write_file(stream *s, void *context) { return ((int (*)(stream *))context)(s); }

int track_save_file(const char *folder, const char *name, int (*write)(stream *s))
{
    // Real paths, so the temporary file lands beside the file it replaces.
    // The saver says a failure itself, by the file's own name and why.
    char dir[FS_PATH_MAX + 1], path[FS_PATH_MAX + 1];
    int n = folder && terrain_real_path(folder, dir, sizeof dir)
                ? snprintf(path, sizeof path, "%s/%s", dir, name)
                : 0;
    if (n <= 0 || n >= (int)sizeof path) {
        char msg[300];
        snprintf(msg, sizeof msg, "Can't open '%.200s': there is no track folder for it", name);
        util_console_print(msg);
        return 0;
    }
    fs_save_job job = {path, write_file, (void *)write, name};
    return fs_save_all(&job, 1, nullptr);
}

static int write_billboards(stream *s)
{
    const growable_array *a = &current_track.billboards;
    for (int i = current_track.first_file_billboard; i < a->count; i++) {
        const billboard *b = (const billboard *)util_array_at(a, i);
        const char *name = b->texture_name ? b->texture_name : tex_name(b->texture);
        if (!name)
            continue;
        fs_printf(s, "[%f %f %f] %f %f ", b->x, b->height_offset, b->z, b->size, b->aspect);
        if (b->r == 255 && b->g == 255 && b->b == 255)
            fs_printf(s, "%s\n", name);
        else
            fs_printf(s, "#%02x%02x%02x#%s\n", b->r, b->g, b->b, name);
    }
    return 1;
}

static const char *or_null(const char *name) { return name ? name : "null"; }

static int write_statues(stream *s)
{
    const growable_array *a = &current_track.statues;
    for (int i = current_track.first_file_statue; i < a->count; i++) {
        const statue *st = (const statue *)util_array_at(a, i);
        fs_printf(s, "[%f %f %f] %f %s %s %s\n", st->x, st->height_offset, st->z, st->yaw,
                  or_null(st->model_name), or_null(st->texture_name), or_null(st->shape_name));
    }
    return 1;
}

int billboard_save_all(const char *folder)
{
    return track_save_file(folder, "billboards", write_billboards);
}

int statue_save_all(const char *folder)
{
    return track_save_file(folder, "statues", write_statues);
}
