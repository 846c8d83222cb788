// Saving a folder whole: the new files are written into a staging folder
// ".<base>.saving" beside the target, which first gets a hard link (or a
// copy) of every file the target holds, so files the save does not write
// (learned lines, time-trial demos) come along. One rename that exchanges
// the two folders then makes the new set the target; the old set, now under
// the staging name, is removed. Killed before the exchange, the target is
// untouched and the next save clears the stale staging folder; killed after
// it, the target is whole and new. The staging names begin with "." so the
// data index never lists them.
//
// File systems without the exchange flag get two renames (target to
// ".<base>.old", staging to target); a kill between them leaves no target,
// and the next save (or load through fs_stage_begin) moves the old set back.
#include "base/fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fs_internal.h"

namespace {

int exists(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

int join(char *out, size_t size, const char *a, const char *b)
{
    int n = snprintf(out, size, "%s/%s", a, b);
    return n > 0 && (size_t)n < size;
}

// Removes path and, for a folder, everything below it; symbolic links are
// removed, never followed.
void remove_tree(const char *path)
{
    struct stat st;
    if (lstat(path, &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        DIR *d = opendir(path);
        if (d) {
            struct dirent *e;
            char child[FS_PATH_MAX + 1];
            while ((e = readdir(d)) != NULL)
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") &&
                    join(child, sizeof child, path, e->d_name))
                    remove_tree(child);
            closedir(d);
        }
        rmdir(path);
    } else {
        unlink(path);
    }
}

int copy_file(const char *from, const char *to)
{
    FILE *in = fs_open_regular(from, "rb");
    FILE *out = in ? fs_open_regular(to, "wbx") : NULL;
    int ok = in && out;
    char block[16384];
    size_t got;
    while (ok && (got = fread(block, 1, sizeof block, in)) > 0)
        ok = fwrite(block, 1, got, out) == got;
    ok = ok && !ferror(in) && fflush(out) == 0 && fsync(fileno(out)) == 0;
    if (in)
        fclose(in);
    if (out && fclose(out) != 0)
        ok = 0;
    return ok;
}

// Links (or copies) every regular file below from into the folder to.
int link_tree(const char *from, const char *to)
{
    DIR *d = opendir(from);
    if (!d)
        return 0;
    int ok = 1;
    struct dirent *e;
    char a[FS_PATH_MAX + 1], b[FS_PATH_MAX + 1];
    while (ok && (e = readdir(d)) != NULL) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        struct stat st;
        if (!join(a, sizeof a, from, e->d_name) || !join(b, sizeof b, to, e->d_name)) {
            ok = 0;
            break;
        }
        if (lstat(a, &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ok = mkdir(b, 0777) == 0 && link_tree(a, b);
        else if (S_ISREG(st.st_mode))
            ok = link(a, b) == 0 || copy_file(a, b);
    }
    closedir(d);
    return ok;
}

// Syncs a folder and every folder below it.
int sync_tree(const char *path)
{
    DIR *d = opendir(path);
    if (!d)
        return 0;
    int ok = 1;
    struct dirent *e;
    char child[FS_PATH_MAX + 1];
    while ((e = readdir(d)) != NULL) {
        struct stat st;
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") &&
            join(child, sizeof child, path, e->d_name) && lstat(child, &st) == 0 &&
            S_ISDIR(st.st_mode))
            ok &= sync_tree(child);
    }
    closedir(d);
    return fs_sync_folder(path) && ok;
}

// The sibling "<parent>/.<base><suffix>" of target.
int sibling(const char *target, const char *suffix, char *out, size_t size)
{
    const char *slash = strrchr(target, '/');
    if (!slash || !slash[1])
        return 0;
    int n = snprintf(out, size, "%.*s.%s%s", (int)(slash + 1 - target), target, slash + 1, suffix);
    return n > 0 && (size_t)n < size;
}

void sync_parent(const char *target)
{
    char parent[FS_PATH_MAX + 1];
    snprintf(parent, sizeof parent, "%s", target);
    char *slash = strrchr(parent, '/');
    if (slash && slash > parent) {
        *slash = 0;
        fs_sync_folder(parent);
    }
}

} // namespace

int fs_stage_begin(const char *folder, char *target, char *stage, size_t size)
{
    char old[FS_PATH_MAX + 1];
    if (!folder || !fs_real_name(folder, target, size))
        return 0;
    size_t n = strlen(target);
    while (n > 1 && target[n - 1] == '/')
        target[--n] = 0;
    if (!sibling(target, ".saving", stage, size) || !sibling(target, ".old", old, sizeof old))
        return 0;
    if (!exists(target) && exists(old))
        rename(old, target); // a fallback swap that was cut short
    remove_tree(stage);
    remove_tree(old);
    char made[FS_PATH_MAX + 2];
    snprintf(made, sizeof made, "%s/", stage);
    fs_make_parents(made);
    struct stat st;
    if (stat(stage, &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    if (exists(target) && !link_tree(target, stage)) {
        remove_tree(stage);
        return 0;
    }
    return 1;
}

int fs_stage_commit(const char *target, const char *stage)
{
    if (!sync_tree(stage))
        return 0;
    if (!exists(target)) {
        if (rename(stage, target) != 0)
            return 0;
        sync_parent(target);
        return 1;
    }
    if (renameat2(AT_FDCWD, stage, AT_FDCWD, target, RENAME_EXCHANGE) != 0) {
        char old[FS_PATH_MAX + 1];
        if ((errno != EINVAL && errno != ENOSYS) || !sibling(target, ".old", old, sizeof old))
            return 0;
        if (rename(target, old) != 0)
            return 0;
        if (rename(stage, target) != 0) {
            rename(old, target);
            return 0;
        }
        sync_parent(target);
        remove_tree(old);
        return 1;
    }
    sync_parent(target);
    remove_tree(stage); // now the old set
    return 1;
}

void fs_stage_abandon(const char *stage)
{
    if (stage && stage[0])
        remove_tree(stage);
}
