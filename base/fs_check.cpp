// The start-up check: the log goes to "lastlog.txt" in the per-user folder,
// then some search folder must hold "zzzz.vok" whose first 1 MiB has the
// expected digest. The expected digest is a build setting handed in by the
// game's main; without one the check fails.
#include "base/fs.h"

#include <string.h>

#include "base/fs_internal.h"
#include "base/rmd160.h"
#include "platform/wenk.h"

enum { CHECK_BYTES = 1048576, CHECK_BLOCK = 256 };

static char expected_digest[41];

void fs_set_game_data_digest(const char *hex40)
{
    expected_digest[0] = 0;
    if (hex40 && strlen(hex40) == 40)
        memcpy(expected_digest, hex40, 41);
}

// 1 when the first 1 MiB of the file at path has the expected digest.
static int archive_matches(const char *path)
{
    FILE *f = fs_open_regular(path, "rb");
    if (!f)
        return 0;
    rmd160_ctx ctx;
    rmd160_init(&ctx);
    uint8_t block[CHECK_BLOCK];
    size_t total = 0, got;
    while (total < CHECK_BYTES && (got = fread(block, 1, sizeof block, f)) > 0) {
        rmd160_update(&ctx, block, (uint32_t)got);
        total += got;
    }
    int read_error = ferror(f);
    fclose(f);
    rmd160_final(&ctx);
    return !read_error && rmd160_equals_hex(expected_digest, ctx.digest);
}

int fs_check_game_data(void)
{
    const char *home = fs_search_dir(0);
    if (home) {
        fs_make_parents(home);
        char log[FS_PATH_MAX + 1];
        int n = snprintf(log, sizeof log, "WENK_LOGFILE=%slastlog.txt", home);
        if (n > 0 && n < (int)sizeof log)
            wenk_log("%s", log);
    }
    if (!expected_digest[0])
        return 0;
    for (int i = 0; fs_search_dir(i); i++) {
        char path[FS_PATH_MAX + 1];
        int n = snprintf(path, sizeof path, "%szzzz.vok", fs_search_dir(i));
        if (n > 0 && n < (int)sizeof path && archive_matches(path))
            return 1;
    }
    return 0;
}
