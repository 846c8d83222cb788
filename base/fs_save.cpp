// Saving files whole. Every save that replaces a file writes the new bytes
// under "<real path>.tmp" beside it through the file layer (each write and
// the close checked), syncs that file to the disk, renames it over the old
// one and syncs the folder so that the rename is on the disk too. A save cut
// short at any step removes its temporary file and leaves the old file as it
// was: killed at any moment, the name holds the whole old or the whole new
// file. The temporary file is always created new and exclusive, so nothing
// planted under its name (a link to another file) is ever written through,
// and a failed save is said once, with the file and the system's reason.
#include "base/fs.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fs_internal.h"
#include "base/util_console.h"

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

// The name a player knows a saved file by: the job's own, else the name
// without "@" or without the per-user folder in front.
static const char *shown_name(const fs_save_job *job)
{
    if (job->shown)
        return job->shown;
    if (job->name[0] == '@')
        return job->name + 1;
    const char *user = fs_search_dir(0);
    size_t n = user ? strlen(user) : 0;
    return n && strncmp(job->name, user, n) == 0 ? job->name + n : job->name;
}

// Says a failed save once, on the console and the log, with the step that
// failed and the system's reason; always 0.
static int say_failed(const fs_save_job *job, const char *step, const char *why)
{
    char line[600];
    snprintf(line, sizeof line, "Can't %s '%.300s': %s", step, shown_name(job), why);
    util_console_print(line);
    return 0;
}

// Creates the temporary file tmp new and exclusive: a stale one (a save cut
// short) or anything planted there, a link included, is removed first (the
// link itself, never what it points at), and the open refuses whatever
// appears in between. The stream, or null with errno set.
static stream *create_temporary(const fs_save_job *job, const char *tmp)
{
    fs_make_parents(tmp);
    if (job->name[0] == '@' && !fs_folder_inside(tmp)) {
        errno = EXDEV;
        return nullptr;
    }
    struct stat st;
    if (lstat(tmp, &st) == 0)
        unlink(tmp);
    return fs_open(tmp, "wbx");
}

// Writes one job into its temporary file tmp, synced and closed; 1 when all
// of it succeeded, else 0 with tmp removed and the failure said.
static int write_temporary(const fs_save_job *job, char *tmp, size_t size)
{
    if (!temporary_name(job->name, tmp, size))
        return say_failed(job, "open", "there is no folder to save it in");
    stream *s = create_temporary(job, tmp);
    if (!s)
        return say_failed(job, "open",
                          errno == EXDEV ? "a link leads outside the data folders"
                                         : fs_error_text(errno));
    if (!job->write(s, job->context)) {
        const char *why = fs_error_text(s->write_error);
        fs_discard(s, tmp);
        return say_failed(job, "write", why);
    }
    if (!fs_sync_close(s)) {
        const char *why = fs_error_text(errno);
        fs_discard(nullptr, tmp);
        return say_failed(job, "write", why);
    }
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
            ok = say_failed(&jobs[i], "write", fs_error_text(errno));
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
    fs_save_job job = {name, write, context, nullptr};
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
