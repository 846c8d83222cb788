// Opening files: "@" names through the search folders and the index, real
// paths with parent folders for writes, numbered backups ("~" modes) and
// the ".gz" retry for reads.
#include "base/fs.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "base/fs_internal.h"

enum { BACKUP_PATH_MAX = 1000, BACKUP_MAX = 9999, COPY_BLOCK = 65536 };

static int is_read_mode(const char *mode) { return strchr(mode, 'r') && !strchr(mode, '+'); }

int fs_make_parents(const char *path)
{
    size_t n = strlen(path);
    if (n > FS_PATH_MAX)
        return 0;
    char buf[FS_PATH_MAX + 1];
    int failed = 0;
    for (size_t i = 1; i < n; i++) {
        if (path[i] != '/' || path[i - 1] == '/')
            continue;
        memcpy(buf, path, i);
        buf[i] = 0;
        if (mkdir(buf, 0777) != 0 && errno != EEXIST)
            failed = errno;
    }
    return failed;
}

static void stream_start(stream *s, FILE *f)
{
    s->file = f;
    s->start = 0;
    s->limit = FS_NO_LIMIT;
    s->position = 0;
    s->pushed_back = -1;
    s->gzip = 0;
    s->write_failed = 0;
}

// Copies the file at path to its first free backup "path.~N~"; 1 or 0.
static int make_backup(const char *path, FILE *from)
{
    char name[BACKUP_PATH_MAX + 16];
    FILE *to = NULL;
    for (int n = 1; n <= BACKUP_MAX && !to; n++) {
        snprintf(name, sizeof name, "%s.~%d~", path, n);
        FILE *probe = fs_open_regular(name, "rb");
        if (probe) {
            fclose(probe);
            continue;
        }
        to = fs_open_regular(name, "wbx"); // never overwrite a backup we cannot read
        if (!to)
            return 0;
    }
    if (!to)
        return 0;
    static char block[COPY_BLOCK];
    int ok = 1;
    size_t got;
    while (ok && (got = fread(block, 1, sizeof block, from)) > 0)
        ok = fwrite(block, 1, got, to) == got;
    if (ferror(from))
        ok = 0;
    if (fclose(to) != 0)
        ok = 0;
    return ok;
}

// Opens path with a mode that begins with "~": backs an existing file up
// first, then opens it with the rest of the mode.
static FILE *open_with_backup(const char *path, const char *mode)
{
    if (strlen(path) > BACKUP_PATH_MAX)
        return NULL;
    const char *real = mode + 1;
    FILE *old = fs_open_regular(path, "rb");
    if (old) {
        int ok = make_backup(path, old);
        fclose(old);
        if (!ok)
            return NULL;
    }
    return fs_open_regular(path, real);
}

int fs_open_plain(stream *s, const char *path, const char *mode)
{
    int backup = mode[0] == '~';
    const char *real = backup ? mode + 1 : mode;
    int reading = is_read_mode(real);
    int parents = reading ? 0 : fs_make_parents(path);
    FILE *f = backup ? open_with_backup(path, mode) : fs_open_regular(path, real);
    if (f) {
        stream_start(s, f);
        return 1;
    }
    // A file in a folder that could not be made: the folder's reason.
    if (!reading && errno == ENOENT && parents)
        errno = parents;
    if (!reading || strlen(path) + 3 >= FS_PATH_MAX + 1)
        return 0;
    char gz[FS_PATH_MAX + 1];
    snprintf(gz, sizeof gz, "%s.gz", path);
    f = fs_open_regular(gz, real);
    if (!f)
        return 0;
    stream_start(s, f);
    if (!fs_gz_begin(s)) {
        fclose(f);
        s->file = NULL;
        return 0;
    }
    return 1;
}

// ASCII letters compared without case; other bytes exactly.
static int ascii_lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

static int equal_nocase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (ascii_lower((unsigned char)a[i]) != ascii_lower((unsigned char)b[i]))
            return 0;
    return 1;
}

static int open_entry(stream *s, const file_index_entry *e, int gzip)
{
    FILE *f = fs_open_regular(e->path, "rb");
    if (!f)
        return 0;
    if (fseek(f, e->offset, SEEK_SET) != 0) {
        fclose(f);
        return 0;
    }
    stream_start(s, f);
    s->start = e->offset;
    s->limit = e->size;
    if (gzip && !fs_gz_begin(s)) {
        fclose(f);
        s->file = NULL;
        return 0;
    }
    return 1;
}

// The first index entry matching name as is or with ".gz", ignoring case.
static int open_from_index(stream *s, const char *name, const char **path)
{
    const growable_array *table = fs_index();
    if (!table)
        return 0;
    size_t n = strlen(name);
    for (int i = 0; i < table->count; i++) {
        const file_index_entry *e = (const file_index_entry *)util_array_at(table, i);
        size_t len = strlen(e->name);
        *path = e->path;
        if (len == n && equal_nocase(e->name, name, n))
            return open_entry(s, e, 0);
        if (len == n + 3 && equal_nocase(e->name, name, n) && equal_nocase(e->name + n, ".gz", 3))
            return open_entry(s, e, 1);
    }
    return 0;
}

// An "@" file that opened: kept when it really lies inside the search
// folders, else closed and refused (a link leading out). 1 kept.
static int keep_inside(stream *s, const char *name, const char *path)
{
    if (fs_file_inside(s->file, path))
        return 1;
    fs_refuse_link(name);
    if (s->gzip)
        inflateEnd(&s->inflate_state);
    fclose(s->file);
    s->file = NULL;
    return 0;
}

int fs_open_stream(stream *s, const char *name, const char *mode)
{
    fs_index_build();
    if (name[0] != '@')
        return fs_open_plain(s, name, mode);
    const char *at = name;
    name++;
    if (!fs_name_is_safe(name))
        return 0;
    const char *real = mode[0] == '~' ? mode + 1 : mode;
    int reading = is_read_mode(real);
    char path[FS_NAME_MAX + 1];
    const char *entry_path = NULL;
    int first_error = 0; // a failed write keeps the per-user folder's reason
    for (int i = 0; fs_search_dir(i); i++) {
        const char *dir = fs_search_dir(i);
        if (strlen(dir) + strlen(name) > FS_NAME_MAX)
            continue; // a cut path would name another file
        size_t n = strlen(dir);
        memcpy(path, dir, n);
        strcpy(path + n, name);
        if (!reading) {
            // The file itself is never opened through a link; its folder
            // must not be one leading out either.
            fs_make_parents(path);
            if (!fs_folder_inside(path)) {
                fs_refuse_link(at);
                return 0;
            }
        }
        if (fs_open_plain(s, path, mode))
            return reading ? keep_inside(s, at, path) : 1;
        if (!first_error)
            first_error = errno;
    }
    if (!reading) {
        errno = first_error;
        return 0;
    }
    return open_from_index(s, name, &entry_path) && keep_inside(s, at, entry_path);
}
