// The data index: every regular file under the search folders and every
// member of every ".vok" archive found there, sorted by relative name and
// then source, built once. Lookups walk it in order, so the sort decides
// which of two equal names wins: the lower source, that is the search
// folder before the archives and the archive whose name sorts first.
//
// ".vok" header: lines "<size> <path>\n" (size a base-10 long, one skipped
// character, then the member path with runs of "/" collapsed), ended by the
// line "-\n"; each line with its line feed fits in 1023 bytes. Members
// follow back to back from the end of the header. An archive with a line
// missing its line feed, a line starting with no number, a member line with
// no path or a NUL byte, a negative size, members that run past the end of
// the file, or no "-" line is dropped whole.
#include "base/fs.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "base/fs_internal.h"
#include "base/util_alloc.h"
#include "base/util_array.h"
#include "base/util_sort.h"
#include "base/util_string.h"
#include "platform/wenk.h"

enum { INDEX_MAX_DEPTH = 64, VOK_LINE_MAX = 1023 };

static growable_array index_table;
static const char **unique_names;
static int index_built;
static int index_dirs; // search folders scanned; higher sources are archive members

int fs_index_compare(const void *a, const void *b)
{
    const file_index_entry *x = (const file_index_entry *)a;
    const file_index_entry *y = (const file_index_entry *)b;
    int c = strcmp(x->name, y->name);
    if (c)
        return c;
    return (x->source > y->source) - (x->source < y->source);
}

// The folders being scanned, outermost first: a folder met again below
// itself (through a symbolic link) is not entered, so the scan cannot loop.
struct scan_path {
    dev_t dev[INDEX_MAX_DEPTH + 1];
    ino_t ino[INDEX_MAX_DEPTH + 1];
    int depth;
};

static int scan_dir(const char *folder, int root_length, int source, scan_path *trail);

static int on_trail(const scan_path *trail, const struct stat *st)
{
    for (int i = 0; i < trail->depth; i++)
        if (trail->dev[i] == st->st_dev && trail->ino[i] == st->st_ino)
            return 1;
    return 0;
}

// Adds one directory entry: regular files become entries (also through a
// symbolic link), folders are scanned in turn; anything else is skipped.
static void scan_entry(const char *path, int root_length, int source, scan_path *trail)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (trail->depth < INDEX_MAX_DEPTH && !on_trail(trail, &st))
            scan_dir(path, root_length, source, trail);
        return;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > INT32_MAX)
        return;
    char *copy = strdup(path);
    if (!copy)
        return;
    file_index_entry e = {copy, copy + root_length, 0, (int32_t)st.st_size, source};
    if (!util_array_append(&index_table, &e))
        free(copy);
}

static int scan_dir(const char *folder, int root_length, int source, scan_path *trail)
{
    struct stat st;
    DIR *dir = opendir(folder);
    if (!dir)
        return 0;
    if (fstat(dirfd(dir), &st) != 0) {
        closedir(dir);
        return 0;
    }
    trail->dev[trail->depth] = st.st_dev;
    trail->ino[trail->depth] = st.st_ino;
    trail->depth++;
    size_t base = strlen(folder);
    while (base > 0 && folder[base - 1] == '/')
        base--;
    int ok = 1;
    struct dirent *d;
    while ((d = readdir(dir)) != NULL) {
        // Hidden names are not data (".", "..", a save's staging folder).
        if (d->d_name[0] == '.')
            continue;
        size_t n = base + 1 + strlen(d->d_name);
        char *path = (char *)malloc(n + 1);
        if (!path) {
            ok = 0;
            break;
        }
        memcpy(path, folder, base);
        path[base] = '/';
        strcpy(path + base + 1, d->d_name);
        scan_entry(path, root_length, source, trail);
        free(path);
    }
    trail->depth--;
    closedir(dir);
    return ok;
}

int fs_index_scan_dir(const char *folder, int root_length, int source)
{
    scan_path trail;
    trail.depth = 0;
    return scan_dir(folder, root_length, source, &trail);
}

// Reads one header line with its line feed into line (zero-terminated);
// its length in bytes, or -1 when it has no line feed within the limit or
// holds a NUL byte.
static int vok_read_line(FILE *f, char *line)
{
    int n = 0;
    while (n < VOK_LINE_MAX) {
        int c = getc(f);
        if (c == EOF || c == 0)
            return -1;
        line[n++] = (char)c;
        if (c == '\n') {
            line[n] = 0;
            return n;
        }
    }
    return -1;
}

// Parses a member line into a new entry; 1, or 0 when it is malformed.
static int vok_member(const char *line, const file_index_entry *archive, int source,
                      file_index_entry *out)
{
    char *end;
    long size = strtol(line, &end, 10);
    if (end == line || size < 0 || size > INT32_MAX || *end == '\n')
        return 0;
    const char *path = end + 1;
    if (*path == '\n')
        return 0;
    char *name = (char *)malloc(strlen(path) + 1);
    if (!name)
        return 0;
    size_t n = 0;
    for (const char *p = path; *p != '\n'; p++)
        if (!(*p == '/' && n > 0 && name[n - 1] == '/'))
            name[n++] = *p;
    name[n] = 0;
    *out = {archive->path, name, 0, (int32_t)size, source};
    return 1;
}

static void drop_entries_from(int first)
{
    while (index_table.count > first) {
        file_index_entry *e =
            (file_index_entry *)util_array_at(&index_table, index_table.count - 1);
        free((void *)e->name);
        index_table.count--;
    }
}

// Reads the header of one archive and appends its members; a malformed
// archive leaves no entries behind.
static void vok_read(const file_index_entry *archive, int source)
{
    FILE *f = fs_open_regular(archive->path, "rb");
    if (!f)
        return;
    int first = index_table.count;
    char line[VOK_LINE_MAX + 1];
    int64_t header = 0;
    int ok = 0;
    for (;;) {
        int n = vok_read_line(f, line);
        if (n < 0)
            break;
        header += n;
        if (strcmp(line, "-\n") == 0) {
            ok = 1;
            break;
        }
        file_index_entry e;
        if (!vok_member(line, archive, source, &e))
            break;
        if (!util_array_append(&index_table, &e))
            free((void *)e.name);
    }
    fclose(f);
    int64_t offset = header;
    for (int i = first; ok && i < index_table.count; i++) {
        file_index_entry *e = (file_index_entry *)util_array_at(&index_table, i);
        e->offset = (int32_t)offset;
        offset += e->size;
        if (offset > archive->size) {
            ok = 0; // runs past the end of the file
            break;
        }
    }
    if (!ok) {
        wenk_log("Warning: bad archive %.900s\n", archive->path);
        drop_entries_from(first);
    }
}

static void read_archives(int search_dir_count)
{
    int visible = index_table.count;
    int k = 0;
    for (int i = 0; i < visible; i++) {
        // Copy: appending members may move the table.
        file_index_entry archive = *(file_index_entry *)util_array_at(&index_table, i);
        if (strlen(archive.name) <= 4 || !str_ends_with(archive.name, ".vok"))
            continue;
        vok_read(&archive, search_dir_count + k);
        k++;
    }
}

static void build_unique_names(void)
{
    unique_names = (const char **)mem_alloc_or_die(sizeof(char *) * (index_table.count + 1));
    int n = 0;
    for (int i = 0; i < index_table.count; i++) {
        const char *name = ((file_index_entry *)util_array_at(&index_table, i))->name;
        if (n == 0 || strcmp(unique_names[n - 1], name) != 0)
            unique_names[n++] = name;
    }
    unique_names[n] = NULL;
}

int fs_index_build(void)
{
    if (index_built)
        return 1;
    util_array_init(&index_table, sizeof(file_index_entry));
    int dirs = 0;
    for (const char *dir; (dir = fs_search_dir(dirs)) != NULL; dirs++)
        fs_index_scan_dir(dir, (int)strlen(dir), dirs);
    util_heap_sort(index_table.items, index_table.count, sizeof(file_index_entry),
                   fs_index_compare);
    index_dirs = dirs;
    read_archives(dirs);
    util_heap_sort(index_table.items, index_table.count, sizeof(file_index_entry),
                   fs_index_compare);
    build_unique_names();
    index_built = 1;
    return 1;
}

const growable_array *fs_index(void) { return index_built ? &index_table : NULL; }

const char *const *fs_list(void)
{
    fs_index_build();
    return unique_names;
}

void fs_shutdown(void)
{
    for (int i = 0; i < index_table.count; i++) {
        file_index_entry *e = (file_index_entry *)util_array_at(&index_table, i);
        if (e->source < index_dirs)
            free(e->path); // a plain file's name lies inside its path
        else
            free((void *)e->name); // a member shares its archive's path
    }
    util_array_free(&index_table);
    free(unique_names);
    unique_names = NULL;
    index_built = 0;
    fs_dirs_forget();
}
