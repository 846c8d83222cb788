// Numbers read from track files, held to the track's damage rule: a damaged
// "timing_gates" or "statues" (a value of 1e38, a NaN) would put riders or
// objects where no search of the ground ever ends, so such a row ends the
// reading of its file like a row that does not scan.
#include <math.h>
#include <stdio.h>

#include "base/util_console.h"
#include "terrain/terrain.h"
#include "terrain/track_private.h"

int track_finite(const float *v, int n)
{
    for (int i = 0; i < n; i++)
        if (!isfinite(v[i]))
            return 0;
    return 1;
}

int track_on_terrain(float x, float z)
{
    float s = current_terrain->world_size;
    return x >= 0 && x <= s && z >= 0 && z <= s;
}

int track_refuse_row(const char *file, const char *what)
{
    char msg[300];
    snprintf(msg, sizeof msg, "Warning: %s: %s; the rest of the file is not read", file, what);
    util_console_print(msg);
    return 0;
}
