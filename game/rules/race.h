// Races: set-up, gate timing, standings and the final results.
//
// A race lives from one `race_reset` to the next. Set-up turns 160 start-gate
// assignments (`gate_kind`) into riders on their slots: slot numbers and gate
// numbers are the same thing, and 160 means "none" wherever one is stored.
// The riders, slot kinds, connection values, demo streams, false-start hold,
// gate bars and trial lap times live in the world tick's `world_state`; the
// race tick and the gate-drop tick are the simulation's (`sim_state`), ticks
// of 1/128 s; the rest of the race is in `race` and `race_slots`.
//
// Timing: every rider keeps the tick at which he passed each gate of the
// track's gate sequence (-1 for a gate skipped). Gate index i counts every
// gate passed in the race: lap-list entry i while i < firstlap, else entry
// firstlap + (i - firstlap) mod normallap. Passing gate firstlap - 1 completes
// lap 1, gate firstlap - 1 + k * normallap completes lap k + 1. A track
// without timing gates gives 0 for all lap arithmetic. The standings are
// rebuilt at every gate passage; the final results are made once, when every
// rider is done, with cut-track penalties applied, and "@results.txt" is
// written from them.
//
// Calls that leave the game layer's own modules (the progress screen, engine
// sounds, the robot roster and personalities, the points series) go through
// `race_hook`; an unset hook is skipped.
#pragma once

#include <stdint.h>

#include "terrain/track_slots.h"

struct rider;
struct stream;

enum {
    RACE_LINEUP = 80,              // line-up positions (robot roster rows)
    RACE_NOT_FIXED = 1000000,      // half-way and final lap before they are known
    RACE_START_BOARD_TICK = 640,   // 5 s
    RACE_TRIAL_START_TICK = 38400, // 300 s: a time trial's start is long over
    RACE_TRACK_NAME = 256,
    RACE_AVG_SPLIT_DEFAULT = 7680, // 60 s, when nobody measured a stretch
    RACE_LIFT_TRIES = 4000,        // 1000 ft of lifting at 0.25 ft a try
};

#define RACE_STEP (1.0f / 128.0f)

// Gate kinds are the start gates' (GATE_* of terrain/track_slots.h).
// Slot kinds are the world tick's (WORLD_KIND_* of sim/world_tick.h).

struct race_state {
    int start_board_tick; // when the start flagger shows his board
    int length;           // ticks of the timed part; 0 = laps only
    int laps;             // laps to run (after the time, in a timed race)
    int half_way_lap;     // RACE_NOT_FIXED until known
    int final_lap;        // the lap whose end finishes the race
    int results_final;    // 1 once the final results are made
    int time_trial;       // the race was started without a gate list
    int viewed_slot;      // 0..159
    int loaded;           // 1 while a track is loaded
    char track_dir[RACE_TRACK_NAME];
    char track_long_name[RACE_TRACK_NAME];
    int force_reload;        // the next reset reloads the track
    int lineup[RACE_LINEUP]; // a permutation of the roster rows
    int lineup_next;         // the next line-up position to use
    int robot_skill;         // 0 Novice, 1 Amateur, 2 Expert
};

// The names a rider was made with, kept for the demo header.
struct race_rider_names {
    const char *bike, *body, *head, *bike_gfx, *wheels; // interned or null
    char number[8];
};

struct engine_sound;

// What a slot holds besides its rider and kind (world_state's).
struct rider_slots {
    engine_sound *sound[TRACK_SLOTS]; // null = none
    float presence[TRACK_SLOTS];      // 1 when the slot's demo record was read this tick
    race_rider_names names[TRACK_SLOTS];
};

// One robot of the built-in field; a null text means the default.
struct race_roster_row {
    const char *number, *personality, *bike, *body, *head, *bike_gfx, *wheels;
};

struct standings_entry {
    int slot;
    int gates; // gates passed
    int tick;  // tick at the last gate passed; 0 when none
};

// The race rules' calls into the view, the auto pilot and the series: one
// record, installed by race_set_hooks from the game shell's wiring. A null
// entry is skipped (or read as its note says).
struct race_hooks {
    void (*progress)(const char *message); // a loading-screen frame
    void (*series_record_event)(void);
    engine_sound *(*sound_load)(rider *r, const char *bike_gfx);
    void (*sound_free)(engine_sound *s);
    void (*set_personality)(rider *r, const char *name);
    const race_roster_row *roster; // rows, or null
    int roster_count;              // at most RACE_LINEUP
    // The trackside camera's new place: 5 ft above the viewed rider's frame.
    void (*trackside_camera)(const float pos[3]);
    // The racing-line library: saved and emptied before the track changes,
    // read, pruned and planned for the skill once the gates are loaded.
    void (*lines_leave)(void);
    int (*lines_setup)(const char *track_dir, int skill);
    // The installed tracks (the Track setting's entries, in its order): the
    // index of folder dir, or -1 when it is not installed. Unset: any folder.
    int (*track_index)(const char *dir);
};

extern race_state race;
extern rider_slots race_slots;
extern race_hooks race_hook; // written only by race_set_hooks
extern standings_entry race_standings[TRACK_SLOTS];
extern int race_standings_count;
extern standings_entry race_results[TRACK_SLOTS];
extern int race_results_count;
extern float race_off_course_bias;  // s, default 10
extern float race_off_course_scale; // default 1.5
extern int race_practice;           // --practice: every robot rides as "tester"

// Replaces every hook with h's (null: all unset).
void race_set_hooks(const race_hooks *h);

// --- set-up and release ---
// Starts a race: frees the old riders, (re)loads the track when needed and
// puts the riders of kinds (160 entries, or null for a time trial) on their
// gates. A failed track load leaves no race and no track.
void race_reset(const int *kinds, int play_demo, int record, int length, int laps, int skill);
// Puts the player (slot 0) back two gates before the first lap line, frees
// every other rider and stops the demos.
void race_respawn_player(void);
// Frees the riders and their sounds (slot kinds become 1, standings empty).
void race_free_riders(void);
// Frees one slot's rider and sound; the slot kind becomes 1.
void race_free_slot(int slot);
// Releases everything the track load built.
void race_track_free(void);
// The rider on slot (0..159), or null.
rider *race_rider(int slot);
int race_slot_kind(int slot);
// The viewed slot's rider or null; *local: it is the player's.
rider *race_viewed_rider(int *local);
// Moves the line-up of n gates (at most 160) r gates on, the last ones
// wrapping to the first (r < 0: back): new[(r + i) mod n] = old[i].
void race_rotate_lineup(int *kinds, int n, int r);
// The height at the grid sample nearest below (x, z), clamped to the grid.
float race_grid_height(float x, float z);
// Resets r's pose, turns it to heading and moves it to (x, y, z), lifting
// by 0.25 ft while it touches the ground (bounded); 1 when clear.
int race_place_rider(rider *r, float x, float y, float z, float heading);

// --- gate ticks ---
// Tick of gate i, or -1 when i is outside the recorded ticks.
int timing_gate_tick(const rider *r, int i);
int timing_gates_passed(const rider *r);
// Grows the gate ticks with -1 entries until i is inside, then stores tick.
void timing_set_gate_tick(rider *r, int i, int tick);
// Takes the rider back to gate n (un-finishes him when n < gates passed).
void timing_reset_to_gate(rider *r, int n);
// Records a gate passage at the current tick and updates the standings.
void timing_pass_gate(rider *r);

// --- laps ---
int timing_laps_completed(const rider *r);
// 1 right after a lap line; 0 without gates.
int timing_gate_in_lap(const rider *r);
// Lap n in seconds (n < 0: the last completed); 0 when unknown.
float timing_lap_time(const rider *r, int n);
// Counted gates (lap entries below 100000) among the first n of the sequence.
int timing_count_valid_gates(int n);
// Gate index of the lap line that ends lap n (n >= 1); 0 without gates.
int timing_lap_line(int n);

// --- standings ---
// 1 when r has finished (sets his flag).
int timing_check_finished(rider *r);
// 1 when r has not passed his next gate in time.
int race_rider_overdue(const rider *r);
// Average ticks other riders needed from gate start to gate end.
int race_avg_split_ticks(int start, int end);
// Ticks r owes for gates skipped: each stretch cut short of what the others
// needed (plus a second) costs the difference; 0 when he skipped none.
int race_cut_penalty(const rider *r);
int race_cmp_results(const void *a, const void *b);
// Rebuilds the standings, fixes the half-way and final laps and makes the
// final results once everybody is done.
void race_update_standings(void);
// Writes the results text to s; 1 when every write succeeded.
int race_write_results(stream *s);
// Writes "@results.txt" whole through a temporary file; 1 written.
int race_save_results(void);
