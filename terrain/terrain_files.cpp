// Where saves go: file layer names resolved to real paths, and removing
// temporary save files.
#include <stdio.h>

#include "base/fs.h"
#include "terrain/terrain.h"

int terrain_real_path(const char *name, char *out, int size)
{
    const char *dir = "";
    if (name[0] == '@') {
        dir = fs_search_dir(0);
        if (!dir)
            return 0;
        name++;
    }
    int n = snprintf(out, (size_t)size, "%s%s", dir, name);
    return n > 0 && n < size;
}

int terrain_remove_file(const char *name)
{
    char path[FS_PATH_MAX + 1];
    return terrain_real_path(name, path, sizeof path) && remove(path) == 0;
}
