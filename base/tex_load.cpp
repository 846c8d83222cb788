// The texture table: loading by name with its cache and load generations,
// the queries by id, and purging what a race did not use.
#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "base/scan.h"
#include "base/tex_private.h"
#include "base/util_alloc.h"
#include "base/util_console.h"
#include "platform/wenk.h"

// Maps texture names to GL ids through a table of records, each stamped with the generation that
// last loaded it. tex_load answers from the table or reads, uploads and records the file. The
// intended cycle is tex_next_generation, then loading everything still wanted, then tex_purge,
// which deletes what kept an older stamp. Records stamped 0 are permanent. The counters and tables
// in tex_st are shared with the upload, image and animation code.
tex_state tex_st;

void tex_tables_ready(void)
{
    if (tex_st.ready)
        return;
    util_array_init(&tex_st.textures, sizeof(texture *));
    util_array_init(&tex_st.images, sizeof(tex_image *));
    util_array_init(&tex_st.anims, sizeof(tex_anim *));
    tex_st.next_headless = TEX_HEADLESS_ID_BASE;
    tex_st.ready = 1;
}

void tex_set_gl_available(int on) { tex_st.gl = on; }
int tex_gl_available(void) { return tex_st.gl; }
void tex_set_detail(int levels) { tex_st.detail = levels < 0 ? 0 : levels; }
int tex_generation(void) { return tex_st.generation; }
long tex_memory_total(void) { return tex_st.total; }

void tex_next_generation(void)
{
    // From here every record with a nonzero stamp is stale until it is loaded again; purging
    // before those loads would delete them all.
    tex_st.generation++;
    tex_st.total = 0;
}

int tex_cache_find(const growable_array *table, const char *name,
                   const char *(*name_of)(const void *))
{
    // The whole table is searched for exact bytes first, so an exact match late in the table beats
    // an earlier one that differs only in case.
    for (int i = 0; i < table->count; i++)
        if (strcmp(name_of(*(void **)util_array_at(table, i)), name) == 0)
            return i;
    for (int i = 0; i < table->count; i++)
        if (strcasecmp(name_of(*(void **)util_array_at(table, i)), name) == 0) {
            char line[1000];
            snprintf(line, sizeof line, "Warning: case mismatch on '%.900s'", name);
            util_console_print(line);
            return i;
        }
    return -1;
}

int tex_repeat_of(const char *name)
{
    // Bit 1 repeats horizontally and bit 2 vertically, so 3 is both. The hyphen and dot are part
    // of each pattern: "a-hrepeat.x" gives 1 and does not match "-repeat.".
    if (strstr(name, "-hrepeat."))
        return 1;
    if (strstr(name, "-vrepeat."))
        return 2;
    if (strstr(name, "-repeat."))
        return 3;
    return 0;
}

static const char *texture_name(const void *t) { return ((const texture *)t)->name; }

static texture *texture_at(int i) { return *(texture **)util_array_at(&tex_st.textures, i); }

// Reads the image behind an open stream by its first token and uploads it;
// the id, or 0 when the token names no format read here.
static uint32_t load_by_token(stream *s, const char *token, int repeat, int drop, int *w, int *h)
{
    mip_pyramid *pyr = nullptr;
    int channels = 0, ok = 0;
    if (strcmp(token, "R7") == 0 || strcmp(token, "R6") == 0) {
        channels = token[1] == '7' ? 4 : 3;
        ok = img_read_pred(token, s, channels, &pyr, w, h);
    } else if (strcmp(token, "P3") == 0 || strcmp(token, "P6") == 0) {
        channels = 3;
        ok = img_read_ppm(token, s, &pyr, w, h);
    } else if (strcmp(token, "ANIM1") == 0) {
        // An animation creates its own texture, so it bypasses tex_upload and the drop setting.
        return tex_anim_read(s, repeat, w, h);
    }
    if (!ok)
        return 0;
    // The wrap bits travel inside the size arguments and tex_upload strips them; *w and *h stay
    // plain for the caller's power-of-two check.
    uint32_t id = tex_upload(pyr, *w | ((repeat & 1) ? TEX_REPEAT : 0),
                             *h | ((repeat & 2) ? TEX_REPEAT : 0), channels, drop);
    free(pyr);
    return id;
}

uint32_t tex_load(const char *name)
{
    tex_tables_ready();
    int drop = tex_st.detail;
    if (name[0] == '!') {
        drop = 0;
        name++;
    }
    int i = tex_cache_find(&tex_st.textures, name, texture_name);
    if (i >= 0) {
        texture *t = texture_at(i);
        // The total restarted at 0 with the generation, so a reused texture adds its bytes once,
        // on its first request; the new stamp stops a second count and protects it from tex_purge.
        if (t->generation != 0 && t->generation != tex_st.generation) {
            tex_st.total += t->bytes;
            t->generation = tex_st.generation;
        }
        return t->id;
    }
    stream *s = fs_open(name, "rb");
    if (!s) {
        if (wenk_debug_level()) {
            char line[1000];
            snprintf(line, sizeof line, "Can't open texture \"%.900s\"", name);
            util_console_print(line);
        }
        return 0;
    }
    char token[16];
    if (fs_scanf(s, "%15s", token) != 1) {
        fs_close(s);
        img_refused(name, "the file is empty");
        return 0;
    }
    // Uploads add to the total, so the difference afterwards is this texture's size over all its
    // levels.
    long before = tex_st.total;
    int repeat = tex_repeat_of(name), w = 0, h = 0;
    uint32_t id = load_by_token(s, token, repeat, drop, &w, &h);
    fs_close(s);
    char *options = nullptr;
    if (!id) {
        mip_pyramid *pyr;
        int channels;
        // Reached for unknown tokens and for failed readers alike; only this path can set options,
        // which stay null for other formats.
        if (!img_read_png(name, &pyr, &w, &h, &channels, &options)) {
            // A format's own refusal (or an animation's) came first and is
            // the one logged.
            if (strcmp(token, "ANIM1") != 0)
                img_refused(name, "it is not a PNG, PPM or R6/R7 image");
            return 0;
        }
        id = tex_upload(pyr, w | ((repeat & 1) ? TEX_REPEAT : 0),
                        h | ((repeat & 2) ? TEX_REPEAT : 0), channels, drop);
        free(pyr);
    }
    // Tests the size read from the file, as tex_upload changes only its own copies: 300 x 200
    // warns even though it is uploaded as 512 x 256.
    if (!tex_is_pow2(w) || !tex_is_pow2(h)) {
        char line[1000];
        snprintf(line, sizeof line, "Warning: Non power of 2 texture '%.950s'", name);
        util_console_print(line);
    }
    texture *t = (texture *)mem_alloc_or_die(sizeof *t);
    t->id = id;
    t->generation = tex_st.generation;
    t->bytes = (int32_t)(tex_st.total - before);
    t->options = options;
    t->name = mem_strdup_or_die(name);
    // Without a record the id still works for the caller, but tex_name cannot find it and the next
    // load reads the file again.
    if (!util_array_append(&tex_st.textures, &t)) {
        free(t->options);
        free(t->name);
        free(t);
    }
    return id;
}

const char *tex_name(uint32_t id)
{
    tex_tables_ready();
    for (int i = 0; i < tex_st.textures.count; i++)
        if (texture_at(i)->id == id)
            return texture_at(i)->name;
    return nullptr;
}

const char *tex_options(uint32_t id)
{
    // Null means either an unknown id or a texture without options; the string belongs to the
    // record and dies with it in tex_purge.
    tex_tables_ready();
    for (int i = 0; i < tex_st.textures.count; i++)
        if (texture_at(i)->id == id)
            return texture_at(i)->options;
    return nullptr;
}

// With the current generation at 3, a stamp of 2 is stale, while 3 and the permanent 0 are not.
static int stale(int32_t generation) { return generation != 0 && generation != tex_st.generation; }

void tex_purge(void)
{
    tex_tables_ready();
    // Runs backwards because removal shifts later elements down; the ones still to be visited keep
    // their index.
    for (int i = tex_st.textures.count - 1; i >= 0; i--) {
        texture *t = texture_at(i);
        if (!stale(t->generation))
            continue;
        if (wenk_debug_level())
            wenk_log("deleting tid %d (%.900s)\n", (int)t->id, t->name);
        // Ids from this base upwards were counted out by tex_create without GL, so there is no GL
        // object to delete.
        if (tex_st.gl && t->id < TEX_HEADLESS_ID_BASE) {
            GLuint gid = t->id;
            glDeleteTextures(1, &gid);
        }
        free(t->options);
        free(t->name);
        free(t);
        util_array_remove(&tex_st.textures, i);
    }
    for (int i = tex_st.images.count - 1; i >= 0; i--) {
        tex_image *m = *(tex_image **)util_array_at(&tex_st.images, i);
        if (!stale(m->generation))
            continue;
        if (wenk_debug_level())
            wenk_log("deleting image %.900s\n", m->name);
        free(m->pixels);
        free(m->name);
        free(m);
        util_array_remove(&tex_st.images, i);
    }
    // Must follow the texture pass: an animation is dropped once its id no longer has a texture
    // record.
    for (int i = tex_st.anims.count - 1; i >= 0; i--) {
        tex_anim *a = *(tex_anim **)util_array_at(&tex_st.anims, i);
        if (tex_name(a->id))
            continue;
        if (wenk_debug_level())
            wenk_log("deleting anim %d for tid %d\n", i, (int)a->id);
        tex_anim_free(a);
        util_array_remove(&tex_st.anims, i);
    }
}
