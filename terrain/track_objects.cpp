// Billboards and statues: creation, placement on the ground, and the rows
// of the "billboards" and "statues" files.
//
// A billboard texture name of the form "#rrggbb#name" tints the billboard
// with that colour. Statue rows are "[ x offset z ] yaw model texture shape"
// with "null" for a missing name. A statue's normal and specular maps are
// found beside its texture ("_norm" / "_spec" variants), else beside its
// model.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/glx.h"
#include "base/model.h"
#include "base/scan.h"
#include "base/tex.h"
#include "base/util_array.h"
#include "base/util_console.h"
#include "base/util_string.h"
#include "terrain/track.h"
#include "terrain/track_private.h"

namespace {

// Names often come from a reader's local buffer, so records hold the interned string instead of
// the caller's pointer.
const char *pooled(const char *name) { return name ? str_intern(name) : nullptr; }

// "#rrggbb#rest": 1 with the colour and *rest; else 0.
int parse_tint(const char *name, uint8_t rgb[3], const char **rest)
{
    // The length test comes first so that name[7] lies inside the string. "#ff8000#flag.png" gives
    // 255, 128, 0 and the rest "flag.png".
    if (strlen(name) <= 7 || name[0] != '#' || name[7] != '#')
        return 0;
    // All six digits are checked because strtoul would accept a shorter run; it stops by itself at
    // the second '#'.
    for (int i = 1; i <= 6; i++)
        if (!isxdigit((unsigned char)name[i]))
            return 0;
    unsigned v = (unsigned)strtoul(name + 1, nullptr, 16);
    rgb[0] = (uint8_t)(v >> 16);
    rgb[1] = (uint8_t)(v >> 8);
    rgb[2] = (uint8_t)v;
    *rest = name + 8;
    return 1;
}

// Tries name with its tail from cut on replaced by kind + middle + each of
// the three extensions; the first texture that loads, or 0.
unsigned int try_variants(const char *name, const char *cut, const char *kind, const char *middle)
{
    static const char *const exts[] = {".seq", ".png", ".ppm"};
    for (const char *e : exts) {
        char repl[48];
        snprintf(repl, sizeof repl, "%s%s%s", kind, middle, e);
        unsigned int id = statue_load_map_variant(name, cut, repl);
        if (id)
            return id;
    }
    return 0;
}

// A statue's "_norm" or "_spec" map: beside the texture (keeping a
// "-repeat" tail), else beside the model.
unsigned int find_map(const char *texture_name, const char *model_name, const char *kind)
{
    // For "wall-repeat.png" the cut is at the '-', so the "_norm" search tries
    // "wall_norm-repeat.seq", then .png, then .ppm. For "wall.png" it is at the last dot, giving
    // "wall_norm.seq" and so on.
    unsigned int id = 0;
    if (str_ends_with(texture_name, "-repeat.png") || str_ends_with(texture_name, "-repeat.ppm") ||
        str_ends_with(texture_name, "-repeat.seq")) {
        id = try_variants(texture_name, strrchr(texture_name, '-'), kind, "-repeat");
    } else if (strrchr(texture_name, '.')) {
        id = try_variants(texture_name, strrchr(texture_name, '.'), kind, "");
    }
    // Reached when the texture has no such map, or no extension to cut at; the model's name is
    // then tried without any "-repeat" tail.
    if (!id && model_name && strrchr(model_name, '.'))
        id = try_variants(model_name, strrchr(model_name, '.'), kind, "");
    return id;
}

void statue_maps(statue *s)
{
    // With shaders on, the normal map needs at least 2 texture units and the specular map 3, so
    // with exactly 2 only the normal map is looked for. With shaders off both are looked for
    // whatever the unit count.
    int off = !glx_shaders_on(), units = glx_info.texture_units;
    if (off || units >= 2)
        s->normal_map = find_map(s->texture_name, s->model_name, "_norm");
    if (off || units >= 3)
        s->specular_map = find_map(s->texture_name, s->model_name, "_spec");
}

// Without a shape loader (tools, tests) a statue counts as having its shape
// when the named file opens, so the track digest is the same either way.
shape *load_shape(const char *name, int *found)
{
    *found = 0;
    // Without a loader the result is nullptr even when the file exists, so callers must judge by
    // *found and not by the returned pointer.
    if (track_hook.shape_instance) {
        shape *s = track_hook.shape_instance(name);
        *found = s != nullptr;
        return s;
    }
    stream *f = fs_open(name, "rb");
    if (f) {
        *found = 1;
        fs_close(f);
    }
    return nullptr;
}

} // namespace

// Appends a billboard standing offset above the ground at x, z and returns its index. A null name
// gives a white billboard without a texture, as track_load uses for the roost billboards.
int billboard_add(float x, float offset, float z, float size, float aspect, const char *name)
{
    billboard b;
    memset(&b, 0, sizeof b);
    b.r = b.g = b.b = b.a = 255;
    if (name) {
        uint8_t rgb[3];
        const char *rest;
        // The tint prefix is removed before loading, so texture_name holds only the part after the
        // second '#'.
        if (parse_tint(name, rgb, &rest)) {
            b.r = rgb[0];
            b.g = rgb[1];
            b.b = rgb[2];
            name = rest;
        }
        b.texture = terrain_tex_load(name);
        b.texture_name = pooled(name);
    }
    b.x = x;
    b.z = z;
    b.height_offset = offset;
    b.y = terrain_height_at(current_terrain, x, z) + offset;
    b.size = size;
    b.aspect = aspect;
    // billboard_sort gets two ints for each billboard, so its count stays twice that of
    // billboards.
    int zero[2] = {0, 0};
    util_array_append(&current_track.billboard_sort, &zero[0]);
    util_array_append(&current_track.billboard_sort, &zero[1]);
    util_array_append(&current_track.billboards, &b);
    return current_track.billboards.count - 1;
}

// Returns 0 both when no variant name could be built and when its texture did not load. The built
// name belongs to this function and is freed here.
unsigned int statue_load_map_variant(const char *name, const char *suffix, const char *replacement)
{
    char *variant = str_replace_suffix(name, suffix, replacement);
    if (!variant)
        return 0;
    unsigned int id = terrain_tex_load(variant);
    free(variant);
    return id;
}

// Appends a statue and returns its index. A missing model, texture or shape does not stop it: the
// statue is still added with the parts that loaded, so indices follow the rows of the file.
int statue_add(float x, float offset, float z, float yaw, const char *model_name,
               const char *texture_name, const char *shape_name)
{
    statue s;
    memset(&s, 0, sizeof s);
    s.model_name = pooled(model_name);
    s.texture_name = pooled(texture_name);
    s.shape_name = pooled(shape_name);
    // A yaw of 3.25 or more, just past pi, also sets facing to 2 to the power yaw: 4 gives 16,
    // while 3 gives 0. Starting gates have their angle wrapped to at most pi, so their facing is
    // 0.
    s.facing = yaw >= 3.25f ? exp2f(yaw) : 0.0f;
    if (model_name && terrain_name_ok(model_name))
        s.mdl = model_load(model_name);
    // Texture and maps are loaded only for a statue whose model loaded.
    if (s.mdl && texture_name) {
        s.texture = terrain_tex_load(texture_name);
        statue_maps(&s);
    }
    if (shape_name) {
        int found = 0;
        if (terrain_name_ok(shape_name))
            s.shp = load_shape(shape_name, &found);
        // A name refused by terrain_name_ok is never looked up, so it gets this same warning.
        if (!found) {
            char msg[1000];
            snprintf(msg, sizeof msg, "Warning: missing shape file %.900s", shape_name);
            util_console_print(msg);
        }
    }
    s.x = x;
    s.z = z;
    s.height_offset = offset;
    s.yaw = yaw;
    // Placement reads x, z, height_offset and yaw, so all four must be set by now.
    statue_place(&s);
    util_array_append(&current_track.statues, &s);
    return current_track.statues.count - 1;
}

// Works out height and orientation afresh from the statue's own fields, so it can be called again
// after they change. It does not touch the statue grid.
void statue_place(statue *s)
{
    s->y = terrain_height_at(current_terrain, s->x, s->z) + s->height_offset;
    terrain_orient_matrix(s->orientation, s->x, s->z, s->yaw);
}

// --- the track's files ----------------------------------------------------

void track_read_billboards(const char *path)
{
    stream *s = fs_open(path, "rb");
    if (!s)
        return;
    float x, off, z, size, aspect;
    char name[1024];
    // The blank that ends the format takes in the line end, so the next row can start directly at
    // its '['. Any count other than 6, end of file included, ends the loop.
    while (fs_scanf(s, "[ %f %f %f ] %f %f %1023s ", &x, &off, &z, &size, &aspect, name) == 6) {
        float v[5] = {x, off, z, size, aspect};
        // Checked before billboard_add, which would look up the ground height at these
        // coordinates.
        if (!track_finite(v, 5)) {
            track_refuse_row("billboards", "a number out of range");
            break;
        }
        billboard_add(x, off, z, size, aspect, name);
    }
    fs_close(s);
}

void track_read_statues(const char *path)
{
    stream *s = fs_open(path, "rb");
    if (!s)
        return;
    float x, off, z, yaw;
    char names[3][1024];
    while (fs_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &off, &z, &yaw, names[0],
                    names[1], names[2]) == 7) {
        float v[4] = {x, off, z, yaw};
        if (!track_finite(v, 4)) {
            track_refuse_row("statues", "a number out of range");
            break;
        }
        const char *n[3];
        // The word "null" becomes a null pointer, which statue_add takes as "none" for that part.
        for (int i = 0; i < 3; i++)
            n[i] = strcmp(names[i], "null") ? names[i] : nullptr;
        statue_add(x, off, z, yaw, n[0], n[1], n[2]);
    }
    fs_close(s);
}

// Holds a gate number between -1 and the last gate. With 12 gates, 40 becomes 11 and -5 becomes
// -1; with no gates, every number becomes -1.
static int clamp_gate(int i)
{
    int last = current_track.checkpoint_count - 1;
    if (i < -1)
        i = -1;
    if (i > last)
        i = last;
    return i;
}

// The index must be one that billboard_add returned; the entry is looked up afresh because
// appending may move the array.
static unsigned int billboard_texture(int index)
{
    return ((const billboard *)util_array_at(&current_track.billboards, index))->texture;
}

// Reads count texture names into textures; 1 when all were there.
static int read_textures(stream *s, unsigned int *textures, int count)
{
    char name[1024];
    // On failure the textures read so far stay in place and the remaining slots are not written.
    for (int i = 0; i < count; i++) {
        if (fs_scanf(s, " %1023s ", name) != 1)
            return 0;
        textures[i] = terrain_tex_load(name);
    }
    return 1;
}

// Fills f from one row and returns 1 only if its four further textures were also read. If just
// those are short, the billboard and points stay set, but the 0 ends the file.
static int read_start_flagger(stream *s, start_flagger *f)
{
    float a[3], b[3], size, aspect, walk;
    char name[1024];
    if (fs_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &a[0], &a[1], &a[2], &b[0], &b[1],
                 &b[2], &size, &aspect, &walk) != 9 ||
        fs_scanf(s, " %1023s ", name) != 1)
        return 0;
    float v[9] = {a[0], a[1], a[2], b[0], b[1], b[2], size, aspect, walk};
    if (!track_finite(v, 9))
        return track_refuse_row("flaggers", "a number out of range");
    // f is written only after the numbers have passed, so a bad row leaves billboard at -1.
    memcpy(f->point_a, a, sizeof a);
    memcpy(f->point_b, b, sizeof b);
    f->walk_time = walk;
    // The middle number of the first point is the height above the ground, not an absolute y. The
    // billboard's own texture then becomes textures[0].
    f->billboard = billboard_add(a[0], a[1], a[2], size, aspect, name);
    f->textures[0] = billboard_texture(f->billboard);
    return read_textures(s, f->textures + 1, 4);
}

// As for the start flagger, but with one point, no walk time and three further textures.
static int read_finish_flagger(stream *s, finish_flagger *f)
{
    float a[3], size, aspect;
    char name[1024];
    if (fs_scanf(s, " [ %f %f %f ] %f %f ", &a[0], &a[1], &a[2], &size, &aspect) != 5 ||
        fs_scanf(s, " %1023s ", name) != 1)
        return 0;
    float v[5] = {a[0], a[1], a[2], size, aspect};
    if (!track_finite(v, 5))
        return track_refuse_row("flaggers", "a number out of range");
    f->billboard = billboard_add(a[0], a[1], a[2], size, aspect, name);
    f->textures[0] = billboard_texture(f->billboard);
    return read_textures(s, f->textures + 1, 3);
}

static int read_corner_flagger(stream *s, flagger *f)
{
    float a[3], size, aspect;
    char name[1024], warning[1024];
    // Gate numbers are scanned straight into f, so a failed row may leave it partly changed; the
    // caller appends f only when this returns 1.
    int *g = f->checkpoints;
    if (fs_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &a[0], &a[1], &a[2], &size, &aspect, &g[0],
                 &g[1], &g[2], &g[3]) != 9 ||
        fs_scanf(s, " %1023s ", name) != 1 || fs_scanf(s, " %1023s ", warning) != 1)
        return 0;
    float v[5] = {a[0], a[1], a[2], size, aspect};
    if (!track_finite(v, 5))
        return track_refuse_row("flaggers", "a number out of range");
    // Limits the gate numbers to gates that exist, with -1 left as it is; this needs the timing
    // gates to be loaded already.
    for (int i = 0; i < 4; i++)
        g[i] = clamp_gate(g[i]);
    f->billboard = billboard_add(a[0], a[1], a[2], size, aspect, name);
    f->normal_texture = billboard_texture(f->billboard);
    f->warning_texture = terrain_tex_load(warning);
    return 1;
}

// Start flagger, finish flagger, then corner flaggers; the first row that
// does not scan ends the file, and what was read before it stays.
void track_read_flaggers(const char *path)
{
    stream *s = fs_open(path, "rb");
    if (!s)
        return;
    track_state *tr = &current_track;
    // The order is fixed by the file: the finish flagger is read only after a complete start
    // flagger, and corner flaggers only after both.
    if (read_start_flagger(s, &tr->start_flag) && read_finish_flagger(s, &tr->finish_flag)) {
        flagger f;
        while (read_corner_flagger(s, &f))
            util_array_append(&tr->flaggers, &f);
    }
    fs_close(s);
}
