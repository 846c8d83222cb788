// File names: where saves go, removing temporary save files, and the check
// that keeps names read from track files inside the data folders.
#include <stdio.h>
#include <string.h>

#include "base/fs.h"
#include "base/tex.h"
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

// Names read from track files must stay inside the data folders: a data
// name ("@..."; "!@..." for full detail), no ".." or empty path segment, no
// backslash.
int terrain_name_ok(const char *name)
{
    if (name[0] == '!')
        name++;
    if (name[0] != '@' || !name[1] || strchr(name, '\\'))
        return 0;
    const char *seg = name + 1;
    for (;;) {
        const char *end = strchr(seg, '/');
        size_t len = end ? (size_t)(end - seg) : strlen(seg);
        if (len == 0 || (len == 2 && seg[0] == '.' && seg[1] == '.'))
            return 0;
        if (!end)
            return 1;
        seg = end + 1;
    }
}

static int refuse(const char *name)
{
    if (terrain_name_ok(name))
        return 0;
    char msg[1000];
    snprintf(msg, sizeof msg, "Warning: refused file name '%.900s'", name);
    util_console_print(msg);
    return 1;
}

unsigned int terrain_tex_load(const char *name)
{
    return refuse(name) ? 0 : tex_load(name);
}

int terrain_tex_load_image(const char *name, uint8_t **pixels, int *w, int *h)
{
    *pixels = nullptr;
    return refuse(name) ? 0 : tex_load_image(name, pixels, w, h);
}
