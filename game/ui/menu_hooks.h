// The user interface's calls out of its own room: the race start into the
// rules, and what the pages and the console read of the running program or
// change in it, which the game shell keeps. The shell's wiring fills the
// record and installs it in one call (menu_set_hooks); the interface never
// includes a shell header. An unset entry is null and each caller tests it:
// pages and tests without the shell still run.
#pragma once

struct wenk_window;

struct menu_hooks {
    // The race start (race_reset in the game; tests may capture it); unset,
    // no race starts.
    void (*race_reset)(const int *kinds, int play_demo, int record, int length, int laps,
                       int skill);

    // --- the running program (an unset entry reads as none, 0 or null) ---
    wenk_window *(*window)(void);        // the game window, or null
    double (*game_clock)(void);          // the frame loop's game clock, seconds
    int *(*frame_histogram)(int *count); // the loop's frame-time buckets (*count of them), or null
    int (*rotate_lineup)(void);          // gates a New Race line-up moves on
    const char *(*password)(void);       // the server password, or null
    // The probe's fragment-shader and framebuffer-object findings, before
    // the settings switched any off.
    int (*probed_fragment_shader)(void);
    int (*probed_framebuffer_object)(void);
    // The recorded demos the Playback screen lists, in data file order.
    int (*demo_count)(void);
    const char *(*demo_file)(int i); // relative data file name
    const char *(*demo_name)(int i); // shown name

    // --- changes (an unset entry does nothing) ---
    void (*window_mode_set)(int index); // the window now has "video_mode" entry index
    void (*roost_set)(int percentage);  // the roost density setting changed
    void (*render_stats_on)(void);      // the HUD starts showing the render counts
};

extern menu_hooks menu_hook; // written only by menu_set_hooks

// Replaces the hooks with h's (null: all unset).
void menu_set_hooks(const menu_hooks *h);
