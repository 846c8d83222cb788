// Opening a real file without ever blocking, and only when it is a regular
// file. A name in a shared demo or track can point at a FIFO (an open for
// reading would wait forever for a writer), a device or a socket; none of
// them is data, so the open is refused with a warning instead. Writes never
// go through a symbolic link.
#include "base/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fs_internal.h"
#include "platform/wenk.h"

// open(2) flags of a C mode, without truncation (done only once the file is
// known to be regular); -1 for a mode that is not one.
static int mode_flags(const char *mode, int *truncate)
{
    int plus = strchr(mode, '+') != NULL, flags;
    *truncate = 0;
    switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
        *truncate = 1;
        break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return -1;
    }
    if (strchr(mode, 'x'))
        flags |= O_EXCL;
    // Nothing is ever written through a symbolic link: one planted where a
    // save or a recording goes would aim the write at its target.
    if (flags & (O_WRONLY | O_RDWR))
        flags |= O_NOFOLLOW;
    return flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}

FILE *fs_open_regular(const char *path, const char *mode)
{
    int truncate;
    int flags = mode_flags(mode, &truncate);
    if (flags < 0)
        return NULL;
    int fd = open(path, flags, 0666);
    if (fd < 0) {
        // A FIFO without a reader refuses a non-blocking writer.
        if (errno == ENXIO)
            wenk_log("Warning: '%.900s' is not a regular file\n", path);
        return NULL;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        wenk_log("Warning: '%.900s' is not a regular file\n", path);
        close(fd);
        return NULL;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0 ||
        (truncate && ftruncate(fd, 0) != 0)) {
        close(fd);
        return NULL;
    }
    char plain[8];
    size_t n = 0;
    for (const char *m = mode; *m && n + 1 < sizeof plain; m++)
        if (*m != 'x')
            plain[n++] = *m;
    plain[n] = 0;
    FILE *f = fdopen(fd, plain);
    if (!f)
        close(fd);
    return f;
}

int fs_sync_close(stream *s)
{
    if (!s)
        return 0;
    if (fs_flush(s) && fsync(fileno(s->file)) != 0)
        fs_note_write_failure(s, errno);
    return fs_close(s);
}

int fs_sync_folder(const char *path)
{
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int ok = fsync(fd) == 0;
    close(fd);
    return ok;
}
