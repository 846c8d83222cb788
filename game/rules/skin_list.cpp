// Building the skin lists from the data file list.
#include "game/rules/skin.h"

#include "base/fs.h"
#include "base/util_alloc.h"
#include "base/util_array.h"
#include "base/util_string.h"

#include <stdlib.h>
#include <string.h>

// Turns a list of file names into matching tables of paths and display names. Both builders end in
// skin_list_build_from, which empties the tables, adds the built-in entry and passes each file to
// add_file. The two tables grow in step, so one index means the same skin in both. skin_find_path
// runs the same build on temporary tables, so it accepts exactly the names a list would show.
skin_list skin_rider_body, skin_rider_head, skin_bike, skin_wheels;

// Stores the pointer, not the characters, so text must be null, a literal or interned.
static void append_text(growable_array *a, const char *text)
{
    if (!util_array_append(a, &text))
        mem_die();
}

// Keeps the storage of an earlier build for reuse. The array must start zeroed, since a null items
// pointer is what triggers the first set-up.
static void reset(growable_array *a)
{
    if (!a->items && !util_array_init(a, (int)sizeof(const char *)))
        mem_die();
    a->count = 0;
}

// Adds file when it is a skin image of prefix.
static void add_file(growable_array *paths, growable_array *names, const char *prefix,
                     const char *file)
{
    if (!str_ends_with(file, ".png") || str_ends_with(file, "_norm.png") ||
        str_ends_with(file, "_spec.png"))
        return;
    size_t n = strlen(file);
    const char *slash = strrchr(file, '/');
    const char *base = slash ? slash + 1 : file;
    size_t base_len = n - (size_t)(base - file), prefix_len = strlen(prefix);
    // The length test keeps name_len from wrapping below zero when prefix and ".png" overlap:
    // "x.png" starts with "x.p", but 5 < 3 + 4 rejects it.
    if (strncmp(base, prefix, prefix_len) != 0 || base_len < prefix_len + 4)
        return;
    // Room for "@", the n characters and the terminator; the shorter name then reuses the buffer.
    // With prefix "wheels-", "a/wheels-red.png" gives the path "@a/wheels-red.png" and, from 14 -
    // 7 - 4 = 3 characters, the name "red".
    char *text = (char *)mem_alloc_or_die(n + 2);
    text[0] = '@';
    memcpy(text + 1, file, n + 1);
    append_text(paths, str_intern(text));
    size_t name_len = base_len - prefix_len - 4;
    memcpy(text, base + prefix_len, name_len);
    text[name_len] = 0;
    append_text(names, str_intern(text));
    free(text);
}

void skin_list_build_from(growable_array *paths, growable_array *names, const char *prefix,
                          const char *const *files)
{
    reset(paths);
    reset(names);
    append_text(paths, nullptr);
    append_text(names, "default");
    // A null prefix, as skin_bike_prefix returns for an unknown model, leaves just the default
    // entry.
    for (int i = 0; prefix && files && files[i]; i++)
        add_file(paths, names, prefix, files[i]);
}

void skin_list_build(growable_array *paths, growable_array *names, const char *prefix)
{
    skin_list_build_from(paths, names, prefix, fs_list());
}

const char *skin_list_path(const skin_list *l, int index)
{
    const char *const *p = (const char *const *)util_array_at(&l->paths, index);
    return p ? *p : nullptr;
}

const char *const *skin_list_names(const skin_list *l)
{
    return (const char *const *)l->names.items;
}

int skin_list_count(const skin_list *l) { return l->names.count; }

const char *skin_find_path(const char *prefix, const char *name)
{
    if (!prefix || !name || !name[0] || strcmp(name, "default") == 0)
        return nullptr;
    growable_array paths = {}, names = {};
    skin_list_build(&paths, &names, prefix);
    const char *found = nullptr;
    for (int i = 1; i < names.count && !found; i++)
        if (strcmp(*(const char **)util_array_at(&names, i), name) == 0)
            found = *(const char **)util_array_at(&paths, i);
    util_array_free(&paths);
    util_array_free(&names);
    // Still valid after the tables are freed, because the path is interned text. With equal
    // display names the first listed file wins.
    return found;
}
