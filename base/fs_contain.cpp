// Keeping "@" files inside the search folders. A name with ".." is refused
// as text (fs_name_is_safe), but a file or a folder of a search folder can
// itself be a symbolic link, and tracks unpacked from an archive can carry
// links: a link that leads outside every search folder is refused the same
// way. Links that stay inside (one track folder sharing another's file) are
// fine. A file opened for reading is checked by the file it really is (its
// descriptor), so a link swapped after the check changes nothing; a file to
// be written is checked by its folder before it is created, and the file
// itself is never opened through a link (fs_open_regular).
#include "base/fs.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/fs_internal.h"
#include "platform/wenk.h"

// 1 when the resolved path real lies in the resolved search folder dir.
static int real_inside(const char *real, const char *dir)
{
    char *root = realpath(dir, NULL);
    if (!root)
        return 0;
    size_t n = strlen(root);
    int inside = strncmp(real, root, n) == 0 && (real[n] == '/' || (n == 1 && root[0] == '/'));
    free(root);
    return inside;
}

int fs_real_path_inside(const char *real)
{
    for (int i = 0; fs_search_dir(i); i++)
        if (real_inside(real, fs_search_dir(i)))
            return 1;
    return 0;
}

int fs_file_inside(FILE *f, const char *path)
{
    char fd_path[64], real[PATH_MAX + 1];
    snprintf(fd_path, sizeof fd_path, "/proc/self/fd/%d", fileno(f));
    ssize_t n = readlink(fd_path, real, sizeof real - 1);
    if (n > 0 && n < (ssize_t)sizeof real - 1) {
        real[n] = 0;
        return fs_real_path_inside(real);
    }
    // Without /proc the path the file was opened by says the same.
    char *resolved = realpath(path, NULL);
    int inside = !resolved || fs_real_path_inside(resolved);
    free(resolved);
    return inside;
}

int fs_folder_inside(const char *path)
{
    char folder[FS_PATH_MAX + 1];
    int n = snprintf(folder, sizeof folder, "%s", path);
    char *slash = strrchr(folder, '/');
    if (n <= 0 || n >= (int)sizeof folder || !slash)
        return 1;
    slash[slash == folder ? 1 : 0] = 0;
    // A folder that does not resolve holds nothing: the open fails by itself.
    char *real = realpath(folder, NULL);
    if (!real)
        return 1;
    // A file of the folder: the folder may be a search folder itself.
    char file[PATH_MAX + 8];
    snprintf(file, sizeof file, "%s/f", strcmp(real, "/") ? real : "");
    free(real);
    return fs_real_path_inside(file);
}

void fs_refuse_link(const char *name)
{
    wenk_log("Warning: refused file name '%.300s' (a link leads outside the data folders)\n", name);
}
