// Editor files: the save sequence, "edinfo" (gradients) and "track.pov".
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/model.h"
#include "base/stream.h"
#include "base/tex.h"
#include "base/util_console.h"
#include "editor/ed.h"
#include "terrain/track.h"

// Saves a track as a set of files, reads the gradients back and exports the scene for POV-Ray. The
// writers get an open stream and gather the results of their prints in ok, so one failed print
// fails the file even though the loop runs on. edinfo is a list of text commands that loading
// replays through ed_gradient_new and ed_gradient_add_point, so the order of its lines carries
// meaning. The export only reads current_track and ed.ter.
static int write_edinfo(stream *s);

// Null when the shell has no track_folder callback or the callback returns null.
static const char *folder(void)
{
    return ed_shell.track_folder ? ed_shell.track_folder() : nullptr;
}

// The save lands whole: every file is written into a staging folder that
// already links the track folder's other files, and one rename swaps it in
// (base/fs_stage.cpp). Killed at any moment, the folder holds the whole old
// track or the whole new one; a save with any failure changes nothing, so it
// stops at the first file that fails (said by the saver, with its reason).
static int save_into(const char *stage)
{
    // Having no terrain counts as success, so the other files can still be saved.
    return billboard_save_all(stage) && gate_file_save(stage) &&
           (!ed.ter || terrain_save(ed.ter, stage)) && statue_save_all(stage) &&
           ed_save_file(stage, "edinfo", write_edinfo);
}

void ed_save_all(void)
{
    const char *dir = folder();
    char target[FS_PATH_MAX + 1], stage[FS_PATH_MAX + 1];
    if (!dir) {
        util_console_print("Can't save: no track folder\n");
        ed.status = "Not saved!";
        return;
    }
    // One size is passed for both buffers, so target and stage must stay equally long.
    if (!fs_stage_begin(dir, target, stage, sizeof target)) {
        util_console_print("Can't save: the track folder can't be staged\n");
        ed.status = "Not saved!";
        return;
    }
    // The commit runs only after every file was written; a failed write or a failed commit both
    // end in the abandon below.
    if (save_into(stage) && fs_stage_commit(target, stage)) {
        ed.status = "Saved!";
        return;
    }
    fs_stage_abandon(stage);
    util_console_print("Track not saved: the folder keeps the previous files\n");
    ed.status = "Not saved!";
}

int ed_save_file(const char *dir_name, const char *name, int (*write)(stream *s))
{
    return track_save_file(dir_name, name, write);
}

// --- edinfo ----------------------------------------------------------------

static int write_edinfo(stream *s)
{
    int ok = 1;
    for (int i = 0; i < ed.gradients.count; i++) {
        const ed_gradient *g = (const ed_gradient *)util_array_at(&ed.gradients, i);
        ok &= fs_printf(s, "add_gradient %f %f %f %f\n", g->start[0], g->start[1], g->end[0],
                        g->end[1]);
        for (int k = 0; k < g->points.count; k++) {
            // Reads the point as two floats, so distance and height must stay the first members of
            // ed_gradient_point, in that order.
            const float *p = (const float *)util_array_at(&g->points, k);
            const uint8_t *type = (const uint8_t *)util_array_at(&g->segment_types, k);
            ok &= fs_printf(s, "add_point %d %f %f\n", type && *type == 1 ? 1 : 0, p[0], p[1]);
        }
    }
    return ok;
}

// Writes into the track folder itself, without the staging that ed_save_all uses.
int ed_edinfo_save(void) { return ed_save_file(folder(), "edinfo", write_edinfo); }

// The arguments after keyword when line starts with it as a whole word.
static const char *command_args(const char *line, const char *keyword)
{
    size_t n = strlen(keyword);
    if (strncmp(line, keyword, n) != 0)
        return nullptr;
    // Keeps "add_pointer" from matching "add_point". The cast is needed because isspace is
    // undefined for negative char values.
    if (line[n] && !isspace((unsigned char)line[n]))
        return nullptr;
    line += n;
    while (*line && isspace((unsigned char)*line))
        line++;
    return line;
}

// Runs one command; lines with other words are ignored.
static void edinfo_line(const char *line)
{
    while (*line && isspace((unsigned char)*line))
        line++;
    const char *args;
    float a, b, c, d;
    int type;
    if ((args = command_args(line, "add_gradient"))) {
        // The numbers are parsed before the gradient is made, so a malformed line adds none.
        // ed_gradient_new selects what it adds, and the add_point lines that follow find it
        // through that selection.
        if (sscanf(args, "%f %f %f %f", &a, &b, &c, &d) != 4 || ed_gradient_new() < 0)
            return;
        ed_gradient *g = (ed_gradient *)util_array_at(&ed.gradients, ed.selected_gradient);
        g->start[0] = a;
        g->start[1] = b;
        g->end[0] = c;
        g->end[1] = d;
        // Drops the two points that ed_gradient_new puts in; the file brings its own.
        g->points.count = g->segment_types.count = 0;
    } else if ((args = command_args(line, "add_point"))) {
        ed_gradient *g = (ed_gradient *)util_array_at(&ed.gradients, ed.selected_gradient);
        if (g && sscanf(args, "%d %f %f", &type, &a, &b) == 3)
            ed_gradient_add_point(g, a, b, type);
    }
}

// Adds to the gradients already in the table, since nothing is cleared first. A missing file or
// folder changes nothing.
void ed_edinfo_load(void)
{
    const char *dir = folder();
    if (!dir)
        return;
    char name[FS_PATH_MAX + 1];
    int n = snprintf(name, sizeof name, "%s/edinfo", dir);
    // snprintf returns the length it needed, so n at or above the buffer size means the path was
    // cut off.
    if (n <= 0 || n >= (int)sizeof name)
        return;
    stream *s = fs_open(name, "rb");
    if (!s)
        return;
    char line[1000];
    while (fs_gets(s, line, sizeof line))
        edinfo_line(line);
    fs_close(s);
}

// --- track.pov ---------------------------------------------------------------

void pov_ident(stream *s, const char *name)
{
    if (name[0] == '@')
        name++;
    const char *slash = strrchr(name, '/');
    if (slash)
        name = slash;
    // Searched from the slash on, so a dot in a folder name isn't taken for the extension.
    const char *dot = strrchr(name, '.');
    const char *end = dot ? dot : name + strlen(name);
    if (isdigit((unsigned char)name[0]))
        fs_putc(s, '_');
    for (const char *p = name; p < end; p++)
        fs_putc(s, isalnum((unsigned char)*p) ? *p : '_');
}

// Null for a statue without a loaded model, which leaves it out of the export.
static const char *statue_model(const statue *st)
{
    if (!st->mdl)
        return nullptr;
    const char *n = model_name(st->mdl);
    return n ? n : st->model_name;
}

static const char *texture_label(unsigned int texture, const char *kept)
{
    const char *n = texture ? tex_name(texture) : nullptr;
    return n ? n : kept;
}

static int write_statue_models(stream *s)
{
    const growable_array *a = &current_track.statues;
    // The extra byte keeps the request above zero: calloc may return null for zero bytes, which
    // would look like running out of memory.
    uint8_t *done = (uint8_t *)calloc((size_t)a->count + 1, 1);
    if (!done)
        return 0;
    int ok = 1;
    for (int j = 0; j < a->count; j++) {
        const statue *st = (const statue *)util_array_at(a, j);
        const char *name = statue_model(st);
        if (!name || done[j])
            continue;
        // Marks later statues with the same model so that it's declared once: for tree, rock,
        // tree, the first pass marks the third statue.
        for (int k = j + 1; k < a->count; k++) {
            const char *other = statue_model((const statue *)util_array_at(a, k));
            if (other && strcmp(other, name) == 0)
                done[k] = 1;
        }
        ok &= fs_puts(s, "#declare ");
        pov_ident(s, name);
        ok &= fs_puts(s, " = ");
        ok &= model_write_pov(st->mdl, s);
    }
    free(done);
    return ok;
}

static int write_statues(stream *s)
{
    const growable_array *a = &current_track.statues;
    int ok = fs_puts(s, "#declare statues = union {\n");
    for (int j = 0; j < a->count; j++) {
        const statue *st = (const statue *)util_array_at(a, j);
        const char *name = statue_model(st);
        if (!name)
            continue;
        ok &= fs_puts(s, "\tobject {\n\t\t");
        pov_ident(s, name);
        ok &= fs_puts(s, "\n");
        const char *tex = texture_label(st->texture, st->texture_name);
        if (tex) {
            size_t n = strlen(tex);
            // Requires a character before ".ppm" and matches lower case only; other names are
            // written as png.
            const char *type = n >= 5 && strcmp(tex + n - 4, ".ppm") == 0 ? "ppm" : "png";
            ok &= fs_printf(s,
                            "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } "
                            "scale <1,-1,1> }\n",
                            type, tex[0] == '@' ? tex + 1 : tex);
        }
        const float *m = st->orientation;
        // Same element order as in ed_draw_statues: the columns of orientation, which POV-Ray
        // reads as the images of the x, y and z axes. The position follows as a translate.
        ok &= fs_printf(s, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", m[0], m[3], m[6],
                        m[1], m[4], m[7], m[2], m[5], m[8]);
        ok &= fs_printf(s, "\t\ttranslate <%f,%f,%f>\n\t}\n", st->x, st->y, st->z);
    }
    return ok & fs_puts(s, "}\n");
}

static int write_pov(stream *s)
{
    int ok = 1;
    if (current_track.statues.count > 0)
        ok &= write_statue_models(s) & write_statues(s);
    ok &= fs_puts(s, "#declare billboards = union {\n");
    const growable_array *a = &current_track.billboards;
    for (int i = 0; i < a->count; i++) {
        const billboard *b = (const billboard *)util_array_at(a, i);
        const char *tex = texture_label(b->texture, b->texture_name);
        if (!tex)
            continue;
        ok &= fs_puts(s, "object {\n\t");
        pov_ident(s, tex);
        // The parentheses make this a macro call, so the scene using the file must supply a macro
        // named after the texture.
        ok &= fs_printf(s, "()\n\ttranslate <%f,%f,%f>\n}\n", b->x, b->y, b->z);
    }
    ok &= fs_puts(s, "}\n");
    const terrain *t = ed.ter;
    float size = t ? t->world_size : 0.0f, lo = t ? t->min_height : 0.0f;
    float hi = t ? t->max_height : 0.0f;
    // The height field starts as a unit cube. Scaling z by -1 and moving it by 1 mirrors it in
    // place; then it's stretched to the world: heights from 20 to 120 give a y scale of 100 and a
    // lift of 20.
    ok &= fs_printf(s,
                    "#declare ground = height_field {\n\tpng \"terrain.png\"\n"
                    "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n"
                    "\ttranslate <0,%f,0>\n}\n",
                    size, hi - lo, size, lo);
    return ok;
}

int pov_export(void)
{
    // The status says "Pov!" either way; a failed export is said by the saver.
    return track_save_file(folder(), "track.pov", write_pov);
}
