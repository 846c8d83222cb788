// The ".trackinfo" file: the loaded track's gate counts and digest.
#include "game/ui/console.h"

#include <stdio.h>
#include <string.h>

#include "base/stream.h"
#include "base/util_console.h"
#include "game/rules/race.h"
#include "terrain/track.h"

static int write_trackinfo(stream *s)
{
    // The track list's long name (the game's), else the folder itself.
    char long_name[RACE_TRACK_NAME];
    if (!track_hook.track_long_name ||
        !track_hook.track_long_name(race.track_dir, long_name, sizeof long_name))
        snprintf(long_name, sizeof long_name, "%s", race.track_dir);
    int ok = fs_printf(s, "dir=%s\n", race.track_dir);
    ok = ok && fs_printf(s, "longname=%s\n", long_name);
    ok = ok && fs_printf(s, "firstlap=%d\n", current_track.first_lap_count);
    ok = ok && fs_printf(s, "normallap=%d\n", current_track.normal_lap_count);
    ok = ok && fs_printf(s, "gatecount=%d\n", current_track.checkpoint_count);
    ok = ok && fs_printf(s, "hash=");
    for (int k = 0; ok && k < TRACK_DIGEST_SIZE; k++)
        ok = fs_printf(s, "%02x", track_digest[k]);
    return ok && fs_printf(s, "\n");
}

int console_save_trackinfo(void)
{
    if (!race.loaded || !race.track_dir[0])
        return 0;
    // The directory name becomes a file name in the per-user folder.
    if (race.track_dir[0] == '.' || strchr(race.track_dir, '/') || strchr(race.track_dir, '\\'))
        return 0;
    char name[RACE_TRACK_NAME + 16];
    snprintf(name, sizeof name, "%s.trackinfo", race.track_dir);
    if (!cfg_save_user_file(name, write_trackinfo))
        return 0;
    char text[RACE_TRACK_NAME + 48];
    snprintf(text, sizeof text, "Track info saved to %s", name);
    util_console_print(text);
    return 1;
}
