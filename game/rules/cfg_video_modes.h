// The video-mode list: the choices of the "video_mode" setting.
//
// Entry 0 is "Default Fullscreen" and entry 1 "Windowed" (both size 0 x 0);
// then one "%dx%d" entry per display mode whose colour bits equal those of
// the platform's first (current) mode, in the platform's order. Built once
// at start-up and kept for the run.
#pragma once

struct wenk_display_mode;

enum {
    VIDEO_MODE_FULLSCREEN = 0,
    VIDEO_MODE_WINDOWED = 1,
    VIDEO_MODE_NAME_SIZE = 22,
};

struct video_mode_list {
    int count;
    int *widths, *heights;
    char (*names)[VIDEO_MODE_NAME_SIZE];
    const char **name_ptrs; // count + 1 entries, null ended (a choice list)
};

extern video_mode_list cfg_video_modes;

// Builds the list from rows ending with an all-zero row (null or empty: the two fixed entries only);
// allocation failure ends the program. Returns 1.
int cfg_video_modes_build_from(video_mode_list *l, const wenk_display_mode *rows);
// Builds cfg_video_modes from the platform's display modes and makes it the
// "video_mode" setting's choice list; returns 1.
int cfg_video_modes_build(void);
void cfg_video_modes_free(video_mode_list *l);
