// The game shell's state for the run: what start-up opens, the frame loop
// uses and shutdown closes, in one record.
//
// Start-up fills it in a fixed order; shutdown closes what was opened in the
// reverse order of need, so it is safe from any point start-up reached. The
// quit request is a separate flag because signal handlers set it.
#pragma once

#include <signal.h>

#include "game/rules/control_channels.h"
#include "game/shell/loop.h"
#include "game/shell/loop_events.h"
#include "game/shell/shell_lists.h"
#include "game/shell/shell_options.h"
#include "terrain/track_slots.h"

struct wenk_window;
struct wenk_axis;
struct wenk_audio;

enum {
    SHELL_CONTINUE = -1, // start-up finished: run the loop
};

struct shell_run {
    wenk_window *window;
    int mode_at_open;  // "video_mode" index the window was opened with
    wenk_audio *audio; // null with --nosound or without a device
    int exit_status;   // what main returns after shutdown
    int started;       // start-up finished and the loop ran: settings may have changed
    loop_state loop;
    control_table_entry controls[CONTROL_TABLE_ENTRIES + 1];
    control_channel channels;
    wenk_axis *cursor_x, *cursor_y; // the menu pointer's axes, or null
    track_list tracks;
    demo_list demos;
    const char *demo_arg; // the plain argument, or null
    // The probe's fragment-shader and framebuffer-object capabilities as
    // found, before the settings switched any off (Advanced Graphics Setup).
    int probed_fragment_shader, probed_framebuffer_object;
    int frame_width, frame_height;                // client size of the last frame drawn
    float frame_time_min, frame_time_max;         // seconds, since the HUD last showed them
    unsigned hud_tach, hud_shifter, hud_pitboard; // HUD images, 0 = none
    unsigned screenshot_next;                     // 0 until the first screenshot
    int gate_kinds[TRACK_SLOTS]; // the line-up the races start with (warp rotates it)
};

extern shell_run shell;
// Set by the window's close request, SIGINT and SIGTERM.
extern volatile sig_atomic_t shell_quit;

// Wires the race and the auto pilot to each other (their hooks).
void shell_install_hooks(void);
// The index of folder dir in the run's track list, or -1 (the rules' and
// the series' view of the installed tracks).
int shell_track_index(const char *dir);
// Hands the command line's values and the start-up settings to the modules
// that read them (terrain, roost, models, textures, race).
void shell_apply_options(void);
// Hands the settings the view reads every frame to the view.
void shell_view_settings(void);
// Runs start-up; SHELL_CONTINUE when the loop should run, else the exit
// status. A bad command line or missing game data ends before anything is
// opened; any later failure ends through shell_shutdown.
int shell_startup(int argc, char **argv);
// Closes everything start-up opened, in order; returns shell.exit_status.
int shell_shutdown(void);

// The frame loop: one frame; 0 when the loop must end.
int loop_frame(void);
// One fixed step of 1/128 s.
void loop_fixed_step(void);
// Hands the steps their input events from source (null: the window's
// queue again).
void loop_step_events_from(loop_event_source source, void *ctx);
// The platform's wall clock for the loop.
extern const loop_clock loop_wall_clock;
// With --record-video: writes the frame as a binary PPM to standard output;
// after a failed write (output closed) nothing more is written.
void loop_record_video_frame(int width, int height);
