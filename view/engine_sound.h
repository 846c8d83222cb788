// Engine sound: every rider slot's engine, synthesised from recorded cycles.
//
// A `sound_table` is a grid of recorded engine cycles by rpm (rows) and load
// (columns); each cell holds float samples (-1..1) spanning `period` engine
// cycles. An `engine_profile` picks a table and says how the engine runs
// (cycles per revolution, the torque mapped to load 0..1, minimum rpm, a
// 16-band exhaust pipe comb filter and rpm bias/scale lists). Profiles are
// built in per bike class and changed by ".braap" text files; tables are
// built in or read from "SOUNDTABLE" files naming raw signed 16-bit sample
// files. Tables and sample files are cached by name for the whole run.
//
// Each frame `enginesnd_synth` makes the next samples of a slot's signal at
// 44100 Hz, 0.1 s ahead of the looping 32768-byte platform sound's play
// position, and sets the sound's rate (Doppler), volume (distance) and pan
// from the camera. Main thread only.
#pragma once

#include <stdint.h>

#include "base/stream.h"
#include "terrain/track_slots.h"
#include "view/scene.h"

struct rider;
struct wenk_audio;
struct wenk_sound;

enum {
    ENGINE_SOUND_SAMPLES = 32768, // ring of the sound and the history
    ENGINE_SOUND_MASK = 32767,
    ENGINE_SOUND_RATE = 44100,     // synthesis rate, Hz
    ENGINE_SOUND_LEAD = 4410,      // samples kept ahead of playback (0.1 s)
    ENGINE_SOUND_MAX_BATCH = 8820, // samples made per call at most
    ENGINE_PIPE_BANDS = 16,
    ENGINE_LIST_MAX = 100, // bias and scale entries
    ENGINE_PLAYERS = 4,
    ENGINE_PHASE_ONE = 1 << 24,   // cycle phase units per engine cycle
    ENGINE_LINE_MAX = 1024,       // ".braap" line length
    SOUND_TABLE_MAX_CELLS = 4096, // rows x columns of a table file
    SOUND_TABLE_MAX_REMAP = 4096, // remap entries of one cell
};

// Built-in profiles.
enum { ENGINE_FOUR_STROKE = 0, ENGINE_TWO_STROKE = 1, ENGINE_50CC = 2, ENGINE_BUILTIN_COUNT = 3 };

#define ENGINE_SPEED_OF_SOUND 1140.63f // ft/s
#define ENGINE_RATE_HZ 44100.0f        // ENGINE_SOUND_RATE for arithmetic

struct sound_cell {
    const float *samples; // shared through the sample-file cache
    int sample_count;
    int period; // engine cycles the samples span, >= 1
    int *remap; // cycle numbers, each 0..period-1; null = none
    int remap_count;
    float rpm, load; // of the cell's row and column
};

struct sound_table {
    sound_table *next; // cache list
    char *name;
    sound_cell *cells; // rows * columns, row-major
    int rows, columns;
};

struct engine_profile {
    sound_table *table;
    float cycles_per_rev;          // 0.5 four-stroke, 1 two-stroke
    float low_torque, high_torque; // torque at load 0 and 1
    float gain_closed, gain_full;  // throttle gains (built-in only)
    float min_rpm;
    int pipe_delays[ENGINE_PIPE_BANDS]; // 32768 - delay in samples
    float pipe_gains[ENGINE_PIPE_BANDS];
    float bias[ENGINE_LIST_MAX];
    float scale[ENGINE_LIST_MAX];
    int bias_count, scale_count; // 1..100 once loaded
};

struct engine_player {
    const float *samples;
    int sample_count; // bound of samples (a read past it is silence)
    float weight;
    uint32_t phase; // 1024 units per sample
    uint32_t step;
};

struct engine_sound {
    wenk_sound *sound; // null without audio
    engine_profile profile;
    float history[ENGINE_SOUND_SAMPLES];
    float throttle_gain, cycle_rate, output_gain, previous_rpm;
    int write_position;
    int cycle_phase;
    int cycle_counter;
    int misfire; // kept 0: nothing reads it
    engine_player players[ENGINE_PLAYERS];
};

// What one synthesis call reads of a rider.
struct engine_input {
    float rpm, torque, throttle;
    float position[3], velocity[3]; // the frame body, ft and ft/s
};

// Where the sound plays: what the platform sound is set to.
struct engine_output {
    int rate;   // Hz, 100..1000000
    int volume; // 0..32767
    int pan;    // -32767..32767
};

// One record per rider slot; race set-up keeps pointers to them.
extern engine_sound engine_sounds[TRACK_SLOTS];

// --- audio ---
// The audio the slots' sounds are made on (null: none are made).
void engine_sound_set_audio(wenk_audio *a);

// --- profiles and files ---
// A built-in profile (ENGINE_*), the tables built on first use; null when
// which is out of range.
const engine_profile *enginesnd_builtin(int which);
// The built-in profile of a bike class: "50" exactly the 50 cc one, a class
// ending in "f" four-stroke, others two-stroke; null class four-stroke.
const engine_profile *enginesnd_class_profile(const char *bike_class);
// Fills the pipe delays and gains of bands first..last (clamped to 0..15).
void enginesnd_pipe_table(engine_profile *p, float length, float spread, float gain, int first,
                          int last);
// The class's default ".braap" name ("@default450f.braap", ...), or null.
const char *enginesnd_default_braap_name(const char *bike_class);
// Opens the rider's class default ".braap" file; null when none.
stream *enginesnd_open_default_braap(const rider *r);
// Opens the ".braap" file for a name (a.b-c.png tries a.b-c.braap, then
// a.braap... within the last path part), else the class default; null when
// none opens. Names holding ".." are refused (class default).
stream *enginesnd_open_braap(const char *name, const char *bike_class);
// Reads a ".braap" file into p (pipe reset first); 1 always (bad lines are
// ignored).
int enginesnd_read_braap(engine_profile *p, stream *s);
// The table of that name from the cache, else read from that file and
// cached; null when it cannot be read (logged and shown).
sound_table *sound_table_get(const char *name);
// Frees every cached table and sample file (profiles that point at them
// must be reloaded first): the end of the run.
void sound_tables_free(void);
// A built-in table ("default_four_stroke", "default_two_stroke"), or null.
sound_table *sound_table_builtin(const char *name);

// --- per slot ---
// (Re)initialises the slot's sound (made when audio is set) and profile for
// a rider or none, and a ".braap" or graphics name or none.
void enginesnd_load(engine_sound *s, const rider *r, const char *name);
// Makes the samples due for the play position (0 when none were due) into
// the history; no platform calls.
int enginesnd_make(engine_sound *s, const engine_input *in, int play_position);
// The Doppler rate, distance volume and pan of a source seen by a camera.
engine_output enginesnd_place(const engine_input *in, const camera_state *cam, float volume_factor,
                              float output_gain);
// One frame of one slot from explicit inputs: makes, writes and places.
void enginesnd_synth_input(engine_sound *s, const engine_input *in, const camera_state *cam,
                           float volume_factor);
// One frame of one rider's slot seen from `current_camera`.
void enginesnd_synth(const rider *r, engine_sound *s, int slot, float volume_factor);

// --- hooks of the game shell ---
// race_hook.sound_load: loads the rider's slot record; null for a null rider
// or a slot out of range.
engine_sound *engine_sound_load(rider *r, const char *bike_gfx);
// race_hook.sound_free: frees the slot's platform sound.
void engine_sound_free(engine_sound *s);
// The frame loop's factor: volume setting (0..10) x 0.1, x 0 when muted
// (paused, editor, a menu over the local player), x 0.25 with another menu.
float engine_sound_volume_factor(int volume_setting, int muted, int other_menu);
// Once per frame: synthesises every slot holding both a rider and a sound.
void engine_sound_frame(rider *const *riders, engine_sound *const *sounds, int count,
                        float volume_factor);
