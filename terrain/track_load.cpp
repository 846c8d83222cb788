// Loading and freeing the track, and the track digest.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/rmd160.h"
#include "base/tex.h"
#include "base/util_console.h"
#include "platform/wenk_log.h"
#include "terrain/statue_grid.h"
#include "terrain/track.h"
#include "terrain/track_private.h"

track_state current_track;
// Written only at the end of a successful track_load; a failed load or track_free leaves the
// earlier digest in place.
uint8_t track_digest[TRACK_DIGEST_SIZE];
track_hooks track_hook;

// The hooks are copied, so the caller's struct need not outlive the call. Null clears them all,
// which is why each hook is tested before it is called.
void track_set_hooks(const track_hooks *h) { track_hook = h ? *h : track_hooks{}; }
int track_render_texture = 1;

namespace {

// "@" + folder + file; 0 when it does not fit.
int track_path(char *out, size_t size, const char *folder, const char *file)
{
    // snprintf returns the length it wanted to write, so n >= size means the path was cut short.
    // An empty file gives the bare folder, "@name".
    int n = snprintf(out, size, "@%s%s", folder, file);
    return n > 0 && (size_t)n < size;
}

void log_memory(const char *when)
{
    if (wenk_debug_level() >= 1)
        wenk_log("%lu bytes texture memory used %s\n", (unsigned long)tex_memory_total(), when);
}

void create_tables(track_state *tr)
{
    memset(tr, 0, sizeof *tr);
    util_array_init(&tr->billboards, sizeof(billboard));
    util_array_init(&tr->billboard_sort, sizeof(int));
    util_array_init(&tr->statues, sizeof(statue));
    util_array_init(&tr->flaggers, sizeof(flagger));
    // Index 0 is a real billboard, so -1 has to stand for "no flagger". These values remain when
    // the track has no readable flaggers file.
    tr->start_flag.billboard = -1;
    tr->start_flag.walk_time = 1.0f;
    tr->finish_flag.billboard = -1;
    statue_grid_init();
}

// A file that is absent or whose path does not fit adds nothing to the digest and raises no error.
void digest_named(rmd160_ctx *ctx, const char *folder, const char *file)
{
    char path[FS_PATH_MAX + 1];
    if (track_path(path, sizeof path, folder, file))
        track_digest_file(ctx, path);
}

// Each distinct shape file once, in statue order.
void digest_shapes(rmd160_ctx *ctx)
{
    const growable_array *a = &current_track.statues;
    for (int i = 0; i < a->count; i++) {
        const statue *s = (const statue *)util_array_at(a, i);
        const char *name;
        // With a shape loader the name comes from the loaded shape, otherwise from the name in the
        // statue row if it passes terrain_name_ok. Statues without a usable name are skipped.
        if (track_hook.shape_instance)
            name = s->shp && track_hook.shape_name ? track_hook.shape_name(s->shp) : nullptr;
        else
            name = s->shape_name && terrain_name_ok(s->shape_name) ? s->shape_name : nullptr;
        if (!name)
            continue;
        int seen = 0;
        // Looks for the same name among the earlier statues, using the same rule for names. Shapes
        // A, B, A are digested as A, B, and a full row of starting gates adds its shared shape
        // once. The cost grows with the square of the statue count.
        for (int j = 0; j < i && !seen; j++) {
            const statue *o = (const statue *)util_array_at(a, j);
            const char *other =
                track_hook.shape_instance
                    ? (o->shp && track_hook.shape_name ? track_hook.shape_name(o->shp) : nullptr)
                    : (o->shape_name && terrain_name_ok(o->shape_name) ? o->shape_name : nullptr);
            seen = other && !strcmp(other, name);
        }
        if (!seen)
            track_digest_file(ctx, name);
    }
}

// Falls back to the folder name when there is no hook or the hook returns 0; a size of 0 or less
// leaves out untouched.
void long_name_of(const char *folder, char *out, int size)
{
    if (size <= 0)
        return;
    if (!track_hook.track_long_name || !track_hook.track_long_name(folder, out, size))
        snprintf(out, (size_t)size, "%s", folder);
}

} // namespace

int track_folder_ok(const char *folder)
{
    char name[FS_PATH_MAX + 1];
    int n = snprintf(name, sizeof name, "@%s", folder);
    return n > 0 && n < (int)sizeof name && terrain_name_ok(name);
}

// Feeds only the file's bytes into the digest, not its name. Returns 0 when the file does not
// open, leaving ctx unchanged.
int track_digest_file(rmd160_ctx *ctx, const char *name)
{
    stream *s = fs_open(name, "rb");
    if (!s)
        return 0;
    uint8_t buf[1024];
    int n;
    while ((n = fs_read(s, buf, sizeof buf)) > 0)
        rmd160_update(ctx, buf, (uint32_t)n);
    fs_close(s);
    return 1;
}

// Replaces the current track and returns 1, or returns 0 with no track loaded. On failure the
// caller's folder and long_name buffers are emptied, so folder must be writable.
int track_load(char *folder, char *long_name, int long_name_size)
{
    static const char *const terrain_files[] = {"/terrain.hf", "/terrain.png", "/texturelist",
                                                "/tilemap", "/tileinfo"};
    char path[FS_PATH_MAX + 1], dir[FS_PATH_MAX + 1];
    // The old track goes first, even if the new folder name is then refused.
    track_free();
    if (!track_folder_ok(folder)) {
        char msg[300];
        snprintf(msg, sizeof msg, "Refused track folder name '%.200s'", folder);
        util_console_print(msg);
        folder[0] = 0;
        if (long_name_size > 0)
            long_name[0] = 0;
        return 0;
    }
    long_name_of(folder, long_name, long_name_size);
    rmd160_ctx ctx;
    rmd160_init(&ctx);
    create_tables(&current_track);
    if (track_hook.loading_screen)
        track_hook.loading_screen("Loading track...");
    // The order of the digest calls is part of the result: moving one changes the digest of every
    // track that has the files concerned.
    for (const char *f : terrain_files)
        digest_named(&ctx, folder, f);
    if (!track_path(dir, sizeof dir, folder, "")) {
        folder[0] = 0;
        if (long_name_size > 0)
            long_name[0] = 0;
        track_free();
        return 0;
    }
    if (wenk_debug_level() >= 1)
        wenk_log("Loading '%s'\n", dir);
    // The terrain has to be in place before any object is read, because gates are checked against
    // its world_size and billboards and statues take their height from it.
    if (!terrain_load(current_terrain, dir, track_render_texture)) {
        folder[0] = 0;
        if (long_name_size > 0)
            long_name[0] = 0;
        track_free();
        return 0;
    }
    // Set only after the terrain has loaded, so the failure paths above run track_free without
    // calling ed_free.
    current_track.loaded = 1;
    log_memory("after hf creation");
    digest_named(&ctx, folder, "/timing_gates");
    // Gates come before flaggers: clamp_gate limits the flaggers' gate numbers by
    // checkpoint_count.
    if (track_path(path, sizeof path, folder, "/timing_gates"))
        gate_file_load(path);
    for (int i = 0; i < TRACK_ROOST_BILLBOARDS; i++)
        current_track.roost_billboards[i] = billboard_add(0, 0, 0, 1.0f, 1.0f, nullptr);
    if (track_path(path, sizeof path, folder, "/flaggers"))
        track_read_flaggers(path);
    log_memory("after flagger creation");
    // Starting gate statues and the roost and flagger billboards are already in the arrays, so
    // entries from these indices on come from the statues and billboards files.
    current_track.first_file_statue = current_track.statues.count;
    current_track.first_file_billboard = current_track.billboards.count;
    if (track_path(path, sizeof path, folder, "/billboards"))
        track_read_billboards(path);
    log_memory("after billboard creation");
    digest_named(&ctx, folder, "/statues");
    if (track_path(path, sizeof path, folder, "/statues"))
        track_read_statues(path);
    log_memory("after statue creation");
    if (track_path(path, sizeof path, folder, "/lighting"))
        lighting_load(path);
    if (track_path(path, sizeof path, folder, "/map.png"))
        current_track.map_texture = terrain_tex_load(path);
    // The grid is rebuilt once the last statue has been added; digest_shapes below likewise needs
    // the full statue list.
    statue_grid_rebuild();
    if (track_hook.ed_init)
        track_hook.ed_init(current_terrain);
    digest_shapes(&ctx);
    rmd160_final(&ctx);
    memcpy(track_digest, ctx.digest, TRACK_DIGEST_SIZE);
    return 1;
}

// Also serves a track that is half loaded or not loaded at all, since an all-zero state has empty
// arrays to walk.
void track_free(void)
{
    track_state *tr = &current_track;
    if (tr->loaded && track_hook.ed_free)
        track_hook.ed_free();
    // Each statue owns its shp block, so these must be freed before the array that holds the
    // pointers.
    for (int i = 0; i < tr->statues.count; i++)
        free(((statue *)util_array_at(&tr->statues, i))->shp);
    util_array_free(&tr->billboards);
    util_array_free(&tr->billboard_sort);
    util_array_free(&tr->statues);
    util_array_free(&tr->flaggers);
    statue_grid_free();
    // Mirrors gate_file_load, which calls line_library_alloc only when it sets a checkpoint count
    // above 0. The test must run before the memset clears that count.
    if (tr->checkpoint_count > 0 && track_hook.line_library_free)
        track_hook.line_library_free();
    memset(tr, 0, sizeof *tr);
    tr->start_flag.billboard = tr->finish_flag.billboard = -1;
    lighting_free();
    terrain_free(current_terrain);
}
