// Writing output files: parent folders first, then the file layer's saver
// (a temporary file, synced, that a rename puts in place), so a failed build
// never leaves a half-written file.
#include "tools/databuilder/db.h"

#include "base/fs.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

int db_make_parents(const char *path)
{
    char buf[1024];
    size_t n = strlen(path);
    if (n >= sizeof buf)
        return 0;
    memcpy(buf, path, n + 1);
    for (size_t i = 1; i < n; i++) {
        if (buf[i] != '/')
            continue;
        buf[i] = 0;
        if (mkdir(buf, 0777) != 0 && errno != EEXIST) {
            fprintf(stderr, "databuilder: can't create folder '%s': %s\n", buf, strerror(errno));
            return 0;
        }
        buf[i] = '/';
    }
    return 1;
}

struct db_bytes {
    const char *bytes;
    size_t len;
};

static int write_bytes(stream *s, void *context)
{
    const db_bytes *b = (const db_bytes *)context;
    const size_t CHUNK = (size_t)1 << 30; // fs_write counts in int
    int ok = 1;
    for (size_t done = 0; ok && done < b->len; done += CHUNK) {
        size_t n = b->len - done < CHUNK ? b->len - done : CHUNK;
        ok = fs_write(s, b->bytes + done, (int)n);
    }
    return ok;
}

int db_write_file(const char *path, const void *bytes, size_t len)
{
    if (!db_make_parents(path))
        return 0;
    db_bytes b = {(const char *)bytes, len};
    if (fs_save(path, write_bytes, &b))
        return 1;
    fprintf(stderr, "databuilder: writing '%s' failed\n", path);
    return 0;
}
