// Saving files whole. Every save that replaces a file writes the new bytes
// under "<real path>.tmp" beside it through the file layer (each write and
// the close checked), syncs that file to the disk, renames it over the old
// one and syncs the folder so that the rename is on the disk too. A save cut
// short at any step removes its temporary file and leaves the old file as it
// was: killed at any moment, the name holds the whole old or the whole new
// file.
#include "base/fs.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/fs_internal.h"

// The real path of name's temporary file into tmp; 1, or 0 when it does not
// fit or name has no real path.
static int temporary_name(const char *name, char *tmp, size_t size)
{
    char real[FS_PATH_MAX + 1];
    if (!fs_real_name(name, real, sizeof real))
        return 0;
    int n = snprintf(tmp, size, "%s.tmp", real);
    return n > 0 && (size_t)n < size;
}

// Syncs the folder holding name, so that a rename into it is on the disk.
static void sync_parent(const char *name)
{
    char real[FS_PATH_MAX + 1];
    if (!fs_real_name(name, real, sizeof real))
        return;
    char *slash = strrchr(real, '/');
    if (slash && slash > real) {
        *slash = 0;
        fs_sync_folder(real);
    }
}

// 1 when a and b are names in the same folder (the same text up to the
// last "/"), so that one sync of it serves both.
static int same_folder(const char *a, const char *b)
{
    const char *sa = strrchr(a, '/'), *sb = strrchr(b, '/');
    return sa && sb && sa - a == sb - b && strncmp(a, b, (size_t)(sa - a)) == 0;
}

int fs_discard(stream *s, const char *tmp)
{
    if (s)
        fs_close(s);
    char real[FS_PATH_MAX + 1];
    if (fs_real_name(tmp, real, sizeof real))
        unlink(real);
    return 0;
}

int fs_commit(stream *s, const char *tmp, const char *name)
{
    if (!fs_sync_close(s) || !fs_replace(tmp, name))
        return fs_discard(nullptr, tmp);
    sync_parent(name);
    return 1;
}

// Writes one job into its temporary file tmp, synced and closed; 1 when all
// of it succeeded, else 0 with tmp removed.
static int write_temporary(const fs_save_job *job, char *tmp, size_t size)
{
    if (!temporary_name(job->name, tmp, size))
        return 0;
    stream *s = fs_open(tmp, "wb");
    if (!s)
        return 0;
    if (!job->write(s, job->context))
        return fs_discard(s, tmp);
    if (!fs_sync_close(s))
        return fs_discard(nullptr, tmp);
    return 1;
}

int fs_save_all(const fs_save_job *jobs, int count, int *failed)
{
    char tmp[FS_SAVE_MOST][FS_PATH_MAX + 1];
    int written = 0, ok = count >= 0 && count <= FS_SAVE_MOST;
    if (failed)
        *failed = -1;
    while (ok && written < count) {
        ok = write_temporary(&jobs[written], tmp[written], sizeof tmp[0]);
        if (ok)
            written++;
        else if (failed)
            *failed = written;
    }
    // Renamed only once every file is written, so a failed write changes no
    // file; a failed rename (a vanished folder) stops the ones after it.
    for (int i = 0; i < written; i++) {
        if (ok && !fs_replace(tmp[i], jobs[i].name)) {
            ok = 0;
            if (failed)
                *failed = i;
        }
        if (!ok)
            fs_discard(nullptr, tmp[i]);
    }
    for (int i = 0; ok && i < count; i++)
        if (i == 0 || !same_folder(jobs[i - 1].name, jobs[i].name))
            sync_parent(jobs[i].name);
    return ok;
}

int fs_save(const char *name, int (*write)(stream *s, void *context), void *context)
{
    fs_save_job job = {name, write, context};
    return fs_save_all(&job, 1, nullptr);
}

static int copy_stream(stream *out, void *context)
{
    stream *in = (stream *)context;
    char buffer[4096];
    int ok = 1, got;
    while (ok && (got = fs_read(in, buffer, sizeof buffer)) > 0)
        ok = fs_write(out, buffer, got);
    return ok;
}

int fs_copy_file(const char *from, const char *to)
{
    stream *in = fs_open(from, "rb");
    if (!in)
        return 0;
    int ok = fs_save(to, copy_stream, in);
    fs_close(in);
    return ok;
}
