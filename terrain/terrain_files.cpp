// File names: where saves go, removing temporary save files, and the check
// that keeps names read from track files inside the data folders.
#include <stdio.h>
#include <string.h>

#include "base/fs.h"
#include "base/tex.h"
#include "base/util_console.h"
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

// Names read from track files must stay inside the data folders (the file
// layer's data-name rule); "!" before a texture name asks for full detail.
int terrain_name_ok(const char *name) { return fs_data_name_ok(name[0] == '!' ? name + 1 : name); }

static int refuse(const char *name)
{
    if (terrain_name_ok(name))
        return 0;
    char msg[1000];
    snprintf(msg, sizeof msg, "Warning: refused file name '%.900s'", name);
    util_console_print(msg);
    return 1;
}

unsigned int terrain_tex_load(const char *name) { return refuse(name) ? 0 : tex_load(name); }

int terrain_tex_load_image(const char *name, uint8_t **pixels, int *w, int *h)
{
    *pixels = nullptr;
    return refuse(name) ? 0 : tex_load_image(name, pixels, w, h);
}
