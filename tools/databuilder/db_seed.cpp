// Seeding the lines files of a built track (see db_seed.h).
#include "tools/databuilder/db_seed.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "autopilot/autopilot.h"
#include "base/fs.h"
#include "game/shell/shell_run.h"
#include "sim/sim.h"
#include "terrain/track.h"

static const char kSeedBike[] = "crf250(2009)";

// The file layer reads the data folder being built and nothing of the
// user's: the per-user folder points at a path that does not exist.
static int db_seed_point_file_layer(const char *out_dir)
{
    char abs[PATH_MAX];
    if (!realpath(out_dir, abs)) {
        fprintf(stderr, "databuilder: cannot resolve '%s'\n", out_dir);
        return 0;
    }
    char user[PATH_MAX + 32];
    snprintf(user, sizeof user, "%s/.no-user-folder", abs);
    setenv("QZ_HOME", abs, 1);
    setenv("XDG_DATA_HOME", user, 1);
    fs_shutdown();
    return 1;
}

// Removes the track's old lines files, so a failed seeding leaves none
// that belong to an earlier terrain.
static void db_seed_remove_old(const char *folder)
{
    for (int s = 0; s < AUTOPILOT_SKILLS; s++) {
        char path[1200];
        snprintf(path, sizeof path, "%s/%s", folder, lines_skill_file(s));
        remove(path);
    }
}

int db_seed_track_lines(const char *out_dir, const char *track, int laps, int riders)
{
    char folder[1100];
    snprintf(folder, sizeof folder, "%s/%s", out_dir, track);
    db_seed_remove_old(folder);
    if (!db_seed_point_file_layer(out_dir))
        return 0;
    if (!sim_state.open && !sim_open()) {
        fprintf(stderr, "databuilder: the physics did not open\n");
        return 0;
    }
    shell_install_hooks();
    char name[256], long_name[256];
    snprintf(name, sizeof name, "%s", track);
    if (!track_load(name, long_name, sizeof long_name)) {
        fprintf(stderr, "databuilder: track '%s' did not load for seeding\n", track);
        return 0;
    }
    int ok = autopilot_seed_lines(folder, kSeedBike, laps, riders);
    if (!ok)
        fprintf(stderr, "databuilder: seeding the lines of '%s' failed\n", track);
    track_free();
    return ok;
}
