// The model table: loading by name with detail levels, generations and purging.
#include <GL/gl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "base/fs.h"
#include "base/model.h"
#include "base/tex.h"
#include "base/util_array.h"
#include "base/util_console.h"
#include "platform/wenk.h"

// The model table and the current load generation.
static struct {
    growable_array table; // mesh *, each a model's first mesh
    int ready;
    int32_t generation; // 0 until the first race set-up
} models;

static void table_ready(void)
{
    // A failed initialisation leaves ready at 0, so the next call tries again.
    if (!models.ready)
        models.ready = util_array_init(&models.table, sizeof(mesh *));
}

static mesh *model_at(int i) { return *(mesh **)util_array_at(&models.table, i); }

void model_next_generation(void) { models.generation++; }

const char *model_name(const mesh *model) { return model ? model->name : nullptr; }

// Looks at the first mesh alone, since model_read raises its flag when a later mesh is
// environment-mapped.
int model_has_env(const mesh *model) { return model && model->environment; }

void model_free_meshes(mesh *m)
{
    while (m) {
        // The link lives in the block about to be freed, so it is read first. Arrays and name
        // share that block and go with it.
        mesh *next = m->next;
        if (m->display_list && tex_gl_available())
            glDeleteLists(m->display_list, 1);
        free(m);
        m = next;
    }
}

void model_free_lods(mesh *m)
{
    while (m) {
        // Saved before the meshes go, because the detail link is held by the first mesh of the
        // level.
        mesh *next = m->next_detail;
        model_free_meshes(m);
        m = next;
    }
}

static int find(const char *name)
{
    // Exact names are tried over the whole table before case is ignored, so a differently cased
    // entry stored earlier cannot hide the exact one.
    for (int i = 0; i < models.table.count; i++)
        if (strcmp(model_at(i)->name, name) == 0)
            return i;
    for (int i = 0; i < models.table.count; i++)
        if (strcasecmp(model_at(i)->name, name) == 0) {
            char line[1000];
            snprintf(line, sizeof line, "Warning: case mismatch on '%.900s'", name);
            util_console_print(line);
            return i;
        }
    return -1;
}

// Links a detail model into the chain by increasing switch distance.
static void insert_detail(mesh *model, mesh *lod)
{
    mesh **at = &model->next_detail;
    while (*at && (*at)->switch_distance < lod->switch_distance)
        at = &(*at)->next_detail;
    lod->next_detail = *at;
    *at = lod;
}

// Every data file "<stem>_lod<x>..." becomes a detail level taking over at 2^x.
static void load_details(mesh *model, const char *name)
{
    const char *dot = strrchr(name + 1, '.');
    if (!dot)
        return;
    size_t stem = (size_t)(dot - (name + 1));
    char prev[1024] = "";
    for (const char *const *list = fs_list(); *list; list++) {
        const char *f = *list;
        // The first comparison guarantees that f has at least stem characters, which makes looking
        // at f + stem valid.
        if (strncmp(f, name + 1, stem) != 0 || strncmp(f + stem, "_lod", 4) != 0)
            continue;
        char *end;
        double x = strtod(f + stem + 4, &end);
        // Skips names with no number after "_lod", and names that would not fit the buffers once
        // "@" and the terminator are added.
        if (end == f + stem + 4 || strlen(f) + 2 > sizeof prev)
            continue;
        char lod_name[1024];
        snprintf(lod_name, sizeof lod_name, "@%s", f);
        size_t n = strlen(lod_name);
        if (n > 3 && strcmp(lod_name + n - 3, ".gz") == 0)
            lod_name[n - 3] = 0;
        // Only the last accepted name is remembered, so twins are recognised when no other
        // accepted detail file lies between them in the list.
        if (strcmp(lod_name, prev) == 0)
            continue; // a plain file and its gzip twin are one level
        snprintf(prev, sizeof prev, "%s", lod_name);
        mesh *lod = model_read(lod_name);
        if (!lod)
            continue;
        // A file "car_lod6.rk" gives x = 6 and takes over at distance 64.
        lod->switch_distance = (float)pow(2.0, x);
        lod->generation = model->generation;
        insert_detail(model, lod);
    }
}

mesh *model_load(const char *name)
{
    table_ready();
    int i = find(name);
    if (i >= 0) {
        // A hit renews just the first mesh of the base model; that is enough, as the purge tests
        // table entries and frees their detail levels along with them.
        model_at(i)->generation = models.generation;
        return model_at(i);
    }
    mesh *model = model_read(name);
    if (!model)
        return nullptr;
    model->switch_distance = 0;
    model->next_detail = nullptr;
    model->generation = models.generation;
    util_array_append(&models.table, &model); // a full table leaves it unshared
    if (name[0] == '@')
        load_details(model, name);
    return model;
}

void model_purge(void)
{
    table_ready();
    // Walking backwards keeps the indices still to be visited unaffected by a removal.
    for (int i = models.table.count - 1; i >= 0; i--) {
        mesh *m = model_at(i);
        // Generation 0 marks models last loaded before the first race set-up, and these are kept.
        if (m->generation == 0 || m->generation == models.generation)
            continue;
        if (wenk_debug_level())
            wenk_log("deleting model %.900s\n", m->name);
        model_free_lods(m);
        util_array_remove(&models.table, i);
    }
}
