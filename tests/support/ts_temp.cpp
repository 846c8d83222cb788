// Temporary folders and their removal. The list of folders lives in a
// fixed table rather than a container so that the exit handler never runs
// after its storage was destroyed.
#include "tests/support/ts_temp.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each new folder becomes a table entry stamped with its maker's process id and a scope level.
// Ending a scope walks the table, removes this process's entries at that level or above, and packs
// the others together. The first folder made also registers an exit handler that ends level 0,
// which covers what is left.
enum { TS_MAX_DIRS = 4096, TS_PATH = 512 };

struct ts_dir_entry {
    char path[TS_PATH];
    pid_t owner;
    int level; // 2: until the test ends, 1: the suite, 0: the program
};

ts_dir_entry ts_dirs[TS_MAX_DIRS];
int ts_dir_count;

int scope_none(void) { return 0; }

void remove_at_exit(void) { ts_temp_end_scope(0); }

const char *temp_root(void)
{
    const char *t = getenv("TMPDIR");
    return t && t[0] == '/' ? t : "/tmp";
}

std::string make_dir(const char *tag, int level)
{
    // A static initialiser runs once, so the handler is registered once however many folders
    // follow.
    static int hooked = atexit(remove_at_exit);
    (void)hooked;
    char path[TS_PATH];
    int n = snprintf(path, sizeof path, "%s/trelvane_%s_XXXXXX", temp_root(), tag ? tag : "test");
    // mkdtemp comes last, so no folder is made that the table has no room for.
    if (n < 0 || n >= (int)sizeof path || ts_dir_count == TS_MAX_DIRS || !mkdtemp(path)) {
        fprintf(stderr, "ts_temp_dir: can't make a temporary folder for \"%s\"\n", tag ? tag : "");
        abort();
    }
    ts_dir_entry *e = &ts_dirs[ts_dir_count++];
    snprintf(e->path, sizeof e->path, "%s", path);
    e->owner = getpid();
    e->level = level;
    return path;
}

int open_up(const char *path, const struct stat *st, int type, struct FTW *)
{
    // Adds owner rights and keeps the other bits: 0500 becomes 0700, 0555 becomes 0755.
    if (type == FTW_D || type == FTW_DNR)
        chmod(path, (st->st_mode & 07777) | 0700);
    return 0;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    // A failure is passed over so the walk goes on; the closing lstat in ts_remove_tree decides
    // the result.
    remove(path);
    return 0;
}

} // namespace

int (*ts_temp_scope_level)(void) = scope_none;

std::string ts_temp_dir(const char *tag) { return make_dir(tag, ts_temp_scope_level()); }

std::string ts_temp_dir_kept(const char *tag) { return make_dir(tag, 0); }

int ts_remove_tree(const char *path)
{
    struct stat st;
    if (!path || !path[0] || lstat(path, &st) != 0)
        return 1;
    nftw(path, open_up, 16, FTW_PHYS);
    // FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
    // keeps both walks from following links.
    nftw(path, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return lstat(path, &st) != 0;
}

void ts_temp_end_scope(int test_level)
{
    pid_t self = getpid();
    int kept = 0;
    for (int i = 0; i < ts_dir_count; i++) {
        ts_dir_entry *e = &ts_dirs[i];
        if (e->owner == self && e->level >= test_level) {
            if (!ts_remove_tree(e->path))
                fprintf(stderr, "ts_temp: can't remove %s\n", e->path);
        } else {
            // kept can't pass i, so no unread entry is overwritten. Levels 0, 2, 1 with level 2
            // ending leave 0, 1.
            ts_dirs[kept++] = *e;
        }
    }
    ts_dir_count = kept;
}
