// The track list and the demo list, built once at start-up from the data
// file names.
#include "game/shell/shell_lists.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "base/util_alloc.h"
#include "base/util_string.h"
#include "platform/wenk.h"

static char *dup_n(const char *s, size_t n)
{
    char *d = (char *)mem_alloc_or_die(n + 1);
    memcpy(d, s, n);
    d[n] = 0;
    return d;
}

// Byte-wise after tolower, the first difference deciding.
static int compare_ignoring_case(const char *a, const char *b)
{
    for (;; a++, b++) {
        int x = tolower((unsigned char)*a), y = tolower((unsigned char)*b);
        if (x != y || !x)
            return x - y;
    }
}

static int count_names(const char *const *names)
{
    int n = 0;
    while (names && names[n])
        n++;
    return n;
}

int track_list_build(track_list *t, const char *const *names, shell_desc_reader read_desc)
{
    int cap = count_names(names);
    t->count = 0;
    t->dirs = (char **)mem_alloc_or_die((cap + 1) * sizeof(char *));
    t->long_names = (char **)mem_alloc_or_die((cap + 1) * sizeof(char *));
    for (int i = 0; i < cap; i++) {
        const char *name = names[i];
        if (!str_ends_with(name, "/terrain.hf") && !str_ends_with(name, "/terrain.hf.gz"))
            continue;
        size_t len = (size_t)(strrchr(name, '/') - name);
        // A folder holding both the plain and the packed terrain is one track;
        // the names are sorted, so the two are neighbours.
        if (t->count > 0 && strlen(t->dirs[t->count - 1]) == len &&
            memcmp(t->dirs[t->count - 1], name, len) == 0)
            continue;
        char *dir = dup_n(name, len);
        char line[SHELL_MAX_TRACK_NAME + 1];
        line[0] = 0;
        t->dirs[t->count] = dir;
        t->long_names[t->count] = read_desc && read_desc(dir, line, sizeof line)
                                      ? mem_strdup_or_die(line)
                                      : mem_strdup_or_die(dir);
        t->count++;
    }
    for (int i = 0; i < t->count; i++)
        for (int j = i + 1; j < t->count; j++)
            if (compare_ignoring_case(t->long_names[i], t->long_names[j]) > 0) {
                char *d = t->dirs[i], *l = t->long_names[i];
                t->dirs[i] = t->dirs[j];
                t->long_names[i] = t->long_names[j];
                t->dirs[j] = d;
                t->long_names[j] = l;
            }
    if (wenk_debug_level() >= 1)
        for (int i = 0; i < t->count; i++)
            wenk_log("%s -> %s\n", t->dirs[i], t->long_names[i]);
    return 1;
}

void track_list_free(track_list *t)
{
    for (int i = 0; i < t->count; i++) {
        free(t->dirs[i]);
        free(t->long_names[i]);
    }
    free(t->dirs);
    free(t->long_names);
    memset(t, 0, sizeof *t);
}

int track_list_find(const track_list *t, const char *dir)
{
    for (int i = 0; dir && i < t->count; i++)
        if (strcmp(t->dirs[i], dir) == 0)
            return i;
    return -1;
}

int demo_list_build(demo_list *d, const char *const *names)
{
    int cap = count_names(names);
    d->count = 0;
    d->files = (char **)mem_alloc_or_die((cap + 1) * sizeof(char *));
    d->display_names = (char **)mem_alloc_or_die((cap + 1) * sizeof(char *));
    for (int i = 0; i < cap; i++) {
        const char *name = names[i];
        if (strncmp(name, "demos/", 6) != 0 || !str_ends_with(name, ".qzdemo"))
            continue;
        const char *base = strrchr(name, '/') + 1;
        const char *dot = strrchr(base, '.');
        size_t len = (size_t)(dot - base);
        d->files[d->count] = mem_strdup_or_die(name);
        d->display_names[d->count] = len ? dup_n(base, len) : mem_strdup_or_die(name);
        if (wenk_debug_level() >= 1)
            wenk_log("%s -> %s\n", d->files[d->count], d->display_names[d->count]);
        d->count++;
    }
    return 1;
}

void demo_list_free(demo_list *d)
{
    for (int i = 0; i < d->count; i++) {
        free(d->files[i]);
        free(d->display_names[i]);
    }
    free(d->files);
    free(d->display_names);
    memset(d, 0, sizeof *d);
}
