// Auto pilot: robot riders that race along recordings of real laps.
//
// The line library keeps, per timing segment of the loaded track, up to 45
// recorded rides ("slots") with the statistics robots gathered following
// them. A segment is the stretch after a counted timing gate: first-lap
// segments come first, then normal-lap segments; a segment index at or past
// the first-lap count F wraps into the N normal-lap segments. Samples are
// taken every 32 ticks (0.25 s). The library is filled from the track's
// lines file for the robot skill at race set-up, pruned, planned, extended
// by learning from riders without a personality, and written back with
// learning on.
//
// A robot (personality index 1..4) follows a private copy of the recordings
// it picked, joined smoothly, and drives through the rider's control
// setters. Calls into the race (standings, final lap, loading screen) go
// through `autopilot_hook`, which the game shell sets; an unset hook is
// skipped.
#pragma once

#include <stdint.h>

#include "base/stream.h"
#include "sim/rider.h"

enum {
    LINE_SLOTS = 45,
    LINE_SAMPLE_TICKS = 32,
    LINE_NO_TIME = 1000000,    // gate times and minima of an empty slot
    LINE_MAX_SAMPLES = 65536,  // more samples than this in a file is refused
    LINE_STAT_CAP = 65535,     // tests and crashes
    LINE_SUM_CAP = 100000000,  // sums of gate times
    LINE_PLAN_TYPES = 3,       // cost types planned ahead (0, 1, 2)
    LINE_NO_CHAIN = 100000000, // route cost of no chain
    LINE_LOOKAHEAD = 8,        // segments a robot scores ahead
    AUTOPILOT_PERSONALITIES = 5,
    AUTOPILOT_ROSTER = 80,
    AUTOPILOT_SKILLS = 3,
};

// The rider's pilot state: following the line, or stuck and recovering;
// while stuck, each sample reached counts it one back down toward following.
enum {
    AP_PILOT_FOLLOWING = 0,
    AP_PILOT_STUCK = 3,
};

// A robot's start on the gate (`start_phase`): before the gate is ready it
// rests and revs by turns, then settles, and after the drop reacts with its
// personality's delay before it launches.
enum {
    AP_START_NOT_DRAWN = 0,
    AP_START_RESTING,  // engine idle until start_reaction
    AP_START_REVVING,  // throttle open until start_reaction
    AP_START_SETTLING, // idle from the gate being ready until start_reaction
    AP_START_REACTING, // throttle open from the drop until start_reaction
};

// One sample of a recorded ride.
struct line_sample {
    float x, y, z; // frame position, ft
    float speed;   // ft/s, negated while both wheels are off the ground
    float roll;    // rad
};

struct line_slot {
    line_sample *samples; // owned, null = none
    int count;            // 0 = empty slot
    int ticks_next;       // start gate to the next counted gate
    int ticks_after;      // start gate to the counted gate after that
    int tests;
    int best_next, best_after;
    int sum_next, sum_after;
    int crashes;
    int tick_last_picked; // not stored in files
    int id;               // unique within the run, 0 = none
};

struct line_library_state {
    line_slot *slots;           // (first + normal) * LINE_SLOTS, null = none
    int first, normal;          // segment counts F and N
    int next_id;                // the last id handed out
    int skill;                  // -1 none, 0 Novice, 1 Amateur, 2 Expert
    int learning;               // --learn: files are written back
    char track_dir[256];        // the track the library belongs to ("" none)
    int *plan[LINE_PLAN_TYPES]; // planned id per segment, 0 = none
};
extern line_library_state line_library;

struct personality {
    const char *name;
    int type_a, type_b;               // cost types near the rider behind / leading
    float lead_threshold;             // s
    float reaction_min, reaction_max; // s
};
extern const personality autopilot_personalities[AUTOPILOT_PERSONALITIES];

// One robot of the built-in field; null texts mean the default.
struct robot_roster_row {
    const char *number, *personality, *bike, *body, *head, *bike_gfx, *wheels;
};
extern const robot_roster_row robot_roster[AUTOPILOT_ROSTER];

// The auto pilot's calls into the race: one record, installed by
// autopilot_set_hooks from the game shell's wiring. A null entry is skipped.
struct autopilot_hooks {
    void (*update_standings)(void);
    int (*standings_count)(void);
    int (*standings_slot)(int place); // slot at place, -1 out of range
    int (*final_lap)(void);           // lap whose end finishes the race
    void (*loading_screen)(const char *text);
};
extern autopilot_hooks autopilot_hook; // written only by autopilot_set_hooks

// --- wiring ---
// Replaces every hook with h's (null: all unset).
void autopilot_set_hooks(const autopilot_hooks *h);

// --- line library (autopilot/lines_library.cpp) ---
// Allocates F + N segments of empty slots from the loaded track's counted
// gate counts (segments = F + N); 1, or 0 when the counts do not add up.
int line_library_alloc(int segments);
// Frees the slots and plans; saves nothing (autopilot_lines_leave does).
void line_library_free(void);
// Empties every slot of every segment.
void line_library_empty(void);
int line_library_segments(void);
// Segment m wrapped as F + (m - F) mod N; -1 without a library.
int line_segment_wrap(int m);
// The 45 slots of wrapped segment m, or null.
line_slot *line_segment_slots(int m);
// Frees the samples and clears the statistics (the tick last picked stays).
void line_slot_empty(line_slot *s);
// Copies count samples into an emptied slot with fresh statistics and a new
// id; 1, or 0 when the samples could not be stored.
int line_slot_store(line_slot *s, const line_sample *samples, int count, int t1, int t2);
// The slot of wrapped segment m whose id is id, or null.
line_slot *line_find_id(int m, int id);

// --- lines files (autopilot/lines_file.cpp) ---
// Reads one slot's header and rows; slot null skips the rows. 1 when the
// header read and was possible, 0 otherwise (reading must stop).
int lines_read_slot(stream *s, line_slot *slot);
// Reads a whole lines file into the emptied library; 1 when the file was used.
int lines_load_file(const char *name);
// Writes the library to name whole (temporary file, renamed); 1 written.
int lines_write_file(const char *name);
// With learning on, writes the library to "@" + track dir + "/" + name; 1
// when written, 0 when not (learning off, no library, or a failed write).
int lines_save(const char *name);
// The lines file name of a skill 0..2, or null.
const char *lines_skill_file(int skill);
// Race set-up before the track changes and the quit: saves the current
// skill's file (once: the skill is forgotten) and empties every slot.
void autopilot_lines_leave(void);
// Race set-up after the track's gates loaded: reads the skill's file, prunes
// the first-lap segments and plans; 1 when a lines file was read.
int autopilot_lines_setup(const char *track_dir, int skill);

// --- pruning (autopilot/lines_prune.cpp) ---
// In x-z, whether c and d lie on opposite sides of the line through a and b.
int lines_segment_straddles(const line_sample *a, const line_sample *b, const line_sample *c,
                            const line_sample *d);
// Expected two-segment time of a used slot in ticks (with the own-start rule
// when slots is given).
int line_expected_ticks(const line_slot *s, const line_slot *slots);
// The slot index to evict among 45, or -1.
int autopilot_choose_evict_slot(const line_slot *slots);
// Prunes one segment's slots down to at most 43 used.
void lines_prune_segment(line_slot *slots);

// --- personalities and roster (autopilot/personality.cpp) ---
// Stores the index of the named personality (rows 1..4), or 1 with a log line.
void autopilot_set_personality(rider *r, const char *name);

// --- route planning (autopilot/plan.cpp) ---
// Centre of the x-z circle through three samples, y of a.
void autopilot_circle_center(const line_sample *a, const line_sample *b, const line_sample *c,
                             float out[3]);
// 1 when slot i can be followed by slot j.
int line_connects(const line_slot *i, const line_slot *j);
// Route cost of a slot for cost type 0..3.
int line_slot_cost(const line_slot *s, int type);
// Dynamic programming over n segments from s0: A[o][i] and back tables
// (n - 1 tables of 45 x 45 bytes, 45 = none).
void autopilot_plan_routes(uint8_t (*back)[LINE_SLOTS][LINE_SLOTS], int (*A)[LINE_SLOTS], int s0,
                           int n, int type);
// Plans the first and normal lap for one cost type into plan (F + N ids).
void autopilot_plan_line_set(int *plan, int type);
// Plans cost types 0..2 into the library's plans.
void autopilot_plan_all(void);

// --- driving (autopilot/drive*.cpp) ---
void autopilot_step(rider *r);
void autopilot_follow(rider *r);
void autopilot_speed_control(rider *r, float v, float target);
void autopilot_start_gate(rider *r, float t);
float autopilot_progress(const rider *r);
// basis: x, y, z axes (3 floats each).
float autopilot_turn_radius(const rider *r, const float q[3], float c, const float basis[9]);
void autopilot_footprint(float out[4][3], const float centre[3], const float basis[9], float x1,
                         float z1, float x2, float z2);
// 1 when two footprints overlap in x-z: edges crossing, or one inside the
// other.
int autopilot_footprints_overlap(const float a[4][3], const float b[4][3]);
float autopilot_avoid_rider(rider *r, float c, const float basis[9], float v, float target,
                            const rider *other);
// The point the foot-down assist turns toward; 1 when out holds one.
int autopilot_line_target(rider *r, float out[3], int offset);
// The same for the dab step's pivot: the target of the line in hand.
int autopilot_dab_target(rider *r, float out[3]);

// --- gate passing and learning (autopilot/learn.cpp) ---
void autopilot_learn(rider *r);
// Counted gates among gate indices 0..n-1 of the loaded track.
int autopilot_count_valid_gates(int n);

// --- seeding a track's lines (autopilot/seed.cpp) ---
// Drives laps laps of the loaded track with each of riders riders without a
// personality (on bike, from across the start gate, all at one cruising
// speed, slowing for bumps and turns; to the first gate the outer start
// places ride slower than the middle ones), steered along lines through the
// gates, in turn by the middle, the left and the right of the track, with
// the control setters, and learns racing lines from them (riding more
// rounds, slower, until every segment has one). Then it rides from each of
// the other start places to the second gate, and writes every skill's lines
// file into the real folder out_dir. The result depends only on the track.
// 1 when at least one rider completed his laps, every segment has a line
// and all three files were written.
int autopilot_seed_lines(const char *out_dir, const char *bike, int laps, int riders);
