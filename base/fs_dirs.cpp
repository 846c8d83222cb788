// The search folders: the per-user folder ($XDG_DATA_HOME when absolute,
// else $HOME/.local/share, + "/Trelvane/") and the data folder ($QZ_HOME, or
// the folder of the executable). Built on first use and kept for the run.
#include "base/fs.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/fs_internal.h"
#include "platform/wenk.h"

// Builds the ordered list of data folders and checks and resolves the "@" names that are looked up
// in it. The first fs_search_dir call fills the list, which then stays until fs_dirs_forget.
// Callers walk it from index 0 up to the first null. Each folder string ends in a single "/", so a
// relative name can be appended directly.
static char *search_dirs[FS_MAX_SEARCH_DIRS + 1];
static int search_dirs_built;

// The caller owns the result and frees it; null when a part is null or memory runs out.
char *fs_path_join(const char *a, const char *b)
{
    if (!a || !b)
        return NULL;
    size_t na = strlen(a), nb = strlen(b);
    char *out = (char *)malloc(na + nb + 1);
    if (!out)
        return NULL;
    size_t n = 0;
    for (size_t i = 0; i < na + nb; i++) {
        char c = i < na ? a[i] : b[i - na];
        if (c == '\\')
            c = '/';
        // Tests the output, not the input, so a run across the seam collapses too: "/data/" and
        // "/" give "/data/".
        if (c == '/' && n > 0 && out[n - 1] == '/')
            continue;
        out[n++] = c;
    }
    out[n] = 0;
    return out;
}

// The platform's per-user data folder, or null.
static char *user_data_folder(void)
{
    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return fs_path_join(xdg, "/Trelvane/");
    const char *home = getenv("HOME");
    if (!home || !home[0])
        return NULL;
    return fs_path_join(home, "/.local/share/Trelvane/");
}

// $QZ_HOME, else the executable's folder, or null. An empty $QZ_HOME would
// make the whole file system a data folder, so it counts as unset.
static char *data_folder(void)
{
    const char *qz = getenv("QZ_HOME");
    if (qz && qz[0])
        return fs_path_join(qz, "/");
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    // readlink cuts a long path silently and adds no zero, so a full buffer counts as failure;
    // this also leaves room for the zero at exe[n].
    if (n <= 0 || n >= (ssize_t)sizeof exe)
        return NULL;
    exe[n] = 0;
    char *slash = strrchr(exe, '/');
    if (!slash)
        return NULL;
    slash[1] = 0;
    return fs_path_join(exe, "/");
}

static void build_search_dirs(void)
{
    int n = 0;
    char *user = user_data_folder();
    // A missing folder leaves no gap: without a per-user folder the data folder takes index 0.
    if (user)
        search_dirs[n++] = user;
    char *data = data_folder();
    if (data)
        search_dirs[n++] = data;
    search_dirs[n] = NULL;
    search_dirs_built = 1;
}

const char *fs_search_dir(int index)
{
    if (!search_dirs_built)
        build_search_dirs();
    if (index < 0 || index >= FS_MAX_SEARCH_DIRS)
        return NULL;
    return search_dirs[index];
}

// Pointers handed out by fs_search_dir dangle after this; its next call reads the environment
// again.
void fs_dirs_forget(void)
{
    for (int i = 0; i < FS_MAX_SEARCH_DIRS; i++) {
        free(search_dirs[i]);
        search_dirs[i] = NULL;
    }
    search_dirs_built = 0;
}

int fs_name_is_safe(const char *name)
{
    if (name[0] == '/' || name[0] == '\\')
        return 0;
    const char *p = name;
    while (*p) {
        size_t len = strcspn(p, "/\\");
        // Only a whole component counts: "a/../b" is refused, "a..b" passes.
        if (len == 2 && p[0] == '.' && p[1] == '.')
            return 0;
        p += len;
        if (*p)
            p++;
    }
    return 1;
}

int fs_data_name_ok(const char *name)
{
    if (!name || name[0] != '@' || !name[1] || strchr(name, '\\'))
        return 0;
    const char *seg = name + 1;
    for (;;) {
        const char *end = strchr(seg, '/');
        size_t len = end ? (size_t)(end - seg) : strlen(seg);
        // Empty segments fail as well, so "@/a", "@a//b" and "@a/" are refused.
        if (len == 0 || (len == 2 && seg[0] == '.' && seg[1] == '.'))
            return 0;
        if (!end)
            return 1;
        seg = end + 1;
    }
}

int fs_data_name_check(const char *name, const char *where)
{
    if (fs_data_name_ok(name))
        return 1;
    wenk_log("Warning: refused file name '%.300s' in %.300s\n", name ? name : "", where);
    return 0;
}

int fs_real_name(const char *name, char *out, size_t size)
{
    if (name[0] != '@') {
        if (strlen(name) >= size)
            return 0;
        strcpy(out, name);
        return 1;
    }
    const char *dir = fs_search_dir(0);
    if (!dir || !fs_name_is_safe(name + 1))
        return 0;
    size_t n = strlen(dir) + strlen(name + 1);
    // n leaves out the closing zero, so a 15-character result needs a size of at least 16.
    if (n > FS_NAME_MAX || n >= size)
        return 0;
    size_t d = strlen(dir);
    memcpy(out, dir, d);
    strcpy(out + d, name + 1);
    return 1;
}
