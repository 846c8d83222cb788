// Renaming and replacing files. A rename never destroys an existing file;
// a save that means to replace its target writes a temporary file and puts
// it in place with fs_replace.
#include "base/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/fs_internal.h"

int fs_rename(const char *from, const char *to)
{
    char a[FS_PATH_MAX + 1], b[FS_PATH_MAX + 1];
    if (!fs_real_name(from, a, sizeof a) || !fs_real_name(to, b, sizeof b))
        return 0;
    if (renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE) == 0)
        return 1;
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    // File systems without the no-replace flag: a hard link fails when the
    // target exists, so nothing is overwritten.
    if (link(a, b) != 0)
        return 0;
    unlink(a);
    return 1;
}

int fs_replace(const char *from, const char *to)
{
    char a[FS_PATH_MAX + 1], b[FS_PATH_MAX + 1];
    if (!fs_real_name(from, a, sizeof a) || !fs_real_name(to, b, sizeof b))
        return 0;
    return rename(a, b) == 0;
}

int fs_discard(stream *s, const char *tmp)
{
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
    char real[FS_PATH_MAX + 1];
    // The rename itself is on the disk only once its folder is.
    if (fs_real_name(name, real, sizeof real)) {
        char *slash = strrchr(real, '/');
        if (slash && slash > real) {
            *slash = 0;
            fs_sync_folder(real);
        }
    }
    return 1;
}
