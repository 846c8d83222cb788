// Removing temporary save files by their file layer names.
#include <stdio.h>

#include "base/fs.h"
#include "terrain/terrain.h"

int terrain_remove_file(const char *name)
{
    if (name[0] != '@')
        return remove(name) == 0;
    const char *dir = fs_search_dir(0);
    if (!dir)
        return 0;
    char path[FS_PATH_MAX + 1];
    int n = snprintf(path, sizeof path, "%s%s", dir, name + 1);
    return n > 0 && n < (int)sizeof path && remove(path) == 0;
}
