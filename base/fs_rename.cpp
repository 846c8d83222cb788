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
