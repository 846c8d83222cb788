// Recorded demos: a race written as one frame of packed rider states per
// tick, and played back by replayed riders.
//
// A ".qzdemo" file is a text header followed by binary frames:
//   "QZ05 R length laps gate_drop\n"   R recorded riders, ticks of 1/128 s
//   "track\n"                           the track folder
//   per rider "bike|body|bike_gfx|wheels|head\n" and "number\n"
// then frame k (the state after k ticks) holds R records in header order,
// 39 bytes each in version 5 and 26 in the older version 4. The body starts
// right after the header, so a file holds exactly header + frames x R x
// record bytes. Readers accept versions 4 and 5 only, at most 160 riders,
// header numbers in 0..2^30 and at most 10000 laps, a track folder that
// stays inside the data folders, and header lines that each end in a line
// feed.
//
// Offline the recorded riders are the player and the robots in slot order;
// playback recreates them as replayed riders on the empty gates in slot
// order and moves them frame by frame. A time trial records each attempt
// into the track folder's "lastlap.qzdemo" and races the "fastlap.qzdemo"
// ghost.
#pragma once

#include <stdint.h>

#include "terrain/track_slots.h"

struct rider;
struct stream;

// The recording and the demo being played (null = none), with the played
// demo's version and recorded riders (0 = none); opened and closed by the
// recording and playback calls below.
struct demo_streams {
    stream *record;
    stream *play;
    int version;
    int riders;
};
extern demo_streams demo_io;

enum {
    DEMO_LINE = 1024,          // header lines are read up to 1023 bytes
    DEMO_DEFAULT_DROP = 1792,  // 14 s, for headers without a gate drop
    DEMO_MAX_NUMBER = 1 << 30, // header numbers above (or negative) are refused
    DEMO_MAX_LAPS = 10000,     // laps above are refused (gate counts multiply them)
};

// What the header says about one recorded rider; names interned or null.
struct demo_rider_info {
    const char *bike, *body, *head, *bike_gfx, *wheels;
    char number[4]; // up to 3 characters
};

struct demo_header {
    int version; // 4 or 5
    int riders;  // 0..160
    int length, laps, gate_drop;
    const char *track; // interned
    int body_start;    // bytes of the header lines
};

extern demo_rider_info demo_riders[TRACK_SLOTS];

// --- names ---
// The demo to play next ("@demos/name.qzdemo" or a file argument); null
// forgets it (a time trial then plays its ghost, a race the default demo).
void demo_choose(const char *name);
// Renames the next closed recording to "@demos/" + name (namedemo).
void demo_name_recording(const char *name);

// --- header (shared by reading and writing) ---
// Parses a header from a stream; 1 with h and demo_riders filled, 0 with a
// logged reason (refused version, rider count, track, short line).
int demo_read_header(stream *s, demo_header *h);
// Bytes of one rider's record in a frame: 26 for version 4, 39 for 5, 0
// otherwise.
int demo_rider_frame_size(int version);

// --- recording ---
// Opens the recording and writes the header; 1, or 0 with no recording.
int demo_record_open(void);
// Closes the recording, then applies a namedemo name.
void demo_record_close(void);
// 1 while recording.
int demo_recording(void);
// 1 when the slot's rider belongs in a recording made now.
int demo_recorded_slot(int slot);
// The frame of the tick (race set-up's first, then the world tick's after
// each tick) onto the recording, flushed: offline the player and the robots
// as they are; connected demo_record_frame's.
void demo_record_tick(void);
// Connected: writes the frame of 127 ticks ago from the pose history, the
// position and engine speed zeroed for riders silent for 1 s or more.
void demo_record_frame(void);

// --- playback ---
// Opens the chosen demo (or the default) and checks its header; 1 ready.
// Race set-up then takes length, laps and the gate drop from it.
int demo_playback_open(void);
// As demo_playback_open, a time trial's ghost taken from trial_folder (race
// set-up opens it before the chosen track is loaded).
int demo_playback_open_in(const char *trial_folder);
// Race set-up: opens the chosen demo (then forgotten: it plays once), else
// the default demo or, in a time trial, the ghost from the folder *track. 1
// with *track set to the demo's track when allowed (null: any) accepts it;
// 0 with nothing open and *track unchanged when the demo is missing, cannot
// be parsed or names a refused track: the race then uses the Track choice.
int demo_race_open(const char **track, int (*allowed)(const char *folder));
void demo_playback_close(void);
// 1 while a demo plays.
int demo_playing(void);
// The playing demo's header, or null.
const demo_header *demo_playback_header(void);
// Riders of the playing demo not yet given a slot (race set-up counts down).
extern int demo_riders_left;
// Reads one frame onto the replayed riders in slot order, each one's engine
// presence 1 with his record and 0 without; records past the replayed
// riders are skipped. Race set-up's first frame, the world tick's after each
// tick, the seek's.
void demo_play_frame(void);
// Moves playback by seconds (-1 Rewind, +1 Skip) when every rider is
// replayed; accurate (--accurate-skip) re-simulates a skip tick by tick.
void demo_seek(float seconds, int accurate);

// --- time trial ---
// After the player's lap: closes both demos and frees the ghosts.
void demo_trial_close(void);
// Then: opens the ghost and a new attempt, puts the ghosts on the track and
// both back to the last gate before the lap line.
void demo_trial_reopen(void);
