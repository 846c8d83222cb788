// The video-mode list from the platform's display modes.
#include "game/rules/cfg_video_modes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/util_alloc.h"
#include "game/rules/cfg.h"
#include "platform/wenk.h"

// Turns a zero-ended array of display modes into parallel width, height and name arrays and offers
// the names as a setting's choices. One builder fills whichever list it is given; the other runs
// it on the shared list and points the setting at that list's name pointers. The setting only
// borrows them, so the list must outlive its use there.
video_mode_list cfg_video_modes;

// Overwrites the list's pointers without freeing them, so a list already built must be freed
// first.
int cfg_video_modes_build_from(video_mode_list *l, const wenk_display_mode *rows)
{
    int n = 0;
    while (rows && (rows[n].width || rows[n].height || rows[n].bits))
        n++;
    // Room for both fixed entries and every row, an upper bound since rows with other colour bits
    // are skipped: 3 rows give 5.
    int cap = n + 2;
    l->widths = (int *)mem_alloc_or_die(cap * sizeof(int));
    l->heights = (int *)mem_alloc_or_die(cap * sizeof(int));
    l->names = (char(*)[VIDEO_MODE_NAME_SIZE])mem_alloc_or_die(cap * sizeof *l->names);
    l->name_ptrs = (const char **)mem_alloc_or_die((cap + 1) * sizeof(char *));
    static const char *const fixed[2] = {"Default Fullscreen", "Windowed"};
    for (int i = 0; i < 2; i++) {
        l->widths[i] = l->heights[i] = 0;
        snprintf(l->names[i], VIDEO_MODE_NAME_SIZE, "%s", fixed[i]);
    }
    l->count = 2;
    for (int i = 0; i < n; i++) {
        if (rows[i].bits != rows[0].bits)
            continue;
        l->widths[l->count] = rows[i].width;
        l->heights[l->count] = rows[i].height;
        snprintf(l->names[l->count], VIDEO_MODE_NAME_SIZE, "%dx%d", rows[i].width, rows[i].height);
        l->count++;
    }
    for (int i = 0; i < l->count; i++)
        l->name_ptrs[i] = l->names[i];
    l->name_ptrs[l->count] = 0;
    return 1;
}

void cfg_video_modes_free(video_mode_list *l)
{
    free(l->widths);
    free(l->heights);
    free(l->names);
    free(l->name_ptrs);
    // Zeroed pointers make a second free harmless.
    memset(l, 0, sizeof *l);
}

int cfg_video_modes_build(void)
{
    cfg_video_modes_build_from(&cfg_video_modes, wenk_list_modes());
    cfg_video_mode.names = cfg_video_modes.name_ptrs;
    cfg_video_mode.count = cfg_video_modes.count;
    // An index past the new end, say 7 with 5 entries, falls back to entry 0.
    if (cfg_video_mode.index >= cfg_video_mode.count)
        cfg_video_mode.index = 0;
    return 1;
}
