// Points series: championships of a fixed robot field and the player over a
// list of events.
//
// Series are ".series" text files anywhere among the data files: the name,
// the robot count and skill word, the robots' roster numbers, the event
// count, then per event its name, track folder, minutes and laps, 40 place
// points and 40 round points. An event whose first round point is non-zero
// closes a round: the round is that event and those since the last closing
// one, ranked by the place points summed over it.
//
// Entrants are the N robots in file order (0..N-1), then the player (N).
// The places of the events already run are kept per series in the per-user
// file "<series file>_standings": one line per event, the 1-based places of
// entrants 0..N, each followed by a blank. It is rewritten whole (temporary
// file, then rename) after each recorded event.
//
// The entered series and event are set when a series event is started for
// points and cleared by the next `series_record_event`, whichever way that
// race ends. Main thread only.
#pragma once

#include "base/stream.h"
#include "terrain/track_slots.h"

enum {
    SERIES_MAX_ROBOTS = TRACK_SLOTS - 1,
    SERIES_TABLE_POINTS = 40,      // points read per table from the file
    SERIES_TEXT_MAX = 1023,        // longest name or word
    SERIES_MAX_EVENTS = 1000,      // more is refused (a broken file, not a season)
    SERIES_POINTS_LIMIT = 1000000, // points outside +-this are refused
    SERIES_NONE = -1,
};

// The installed tracks as the series find them: the index of folder dir in
// the Track setting's entries, or -1 when it is not installed.
typedef int (*series_track_lookup)(const char *dir);

struct series_event {
    const char *name; // interned
    int track;        // index into the track list
    int minutes;      // timed part; 0 = laps only
    int laps;
    int place_points[TRACK_SLOTS]; // by 0-based finishing place
    int round_points[TRACK_SLOTS]; // by 0-based round rank
    int places[TRACK_SLOTS];       // per entrant, 0-based (run events)
    int round_ranks[TRACK_SLOTS];  // per entrant (run round closers)
};

struct series {
    const char *name;     // interned
    char *standings_path; // "@" + file name + "_standings", owned
    int event_count;
    series_event *events;    // event_count, owned
    int completed;           // events run; the next one has this index
    int robot_skill;         // 0 Novice, 1 Amateur, 2 Expert
    int robots;              // N, 0..159
    int roster[TRACK_SLOTS]; // robot i's roster number (first N used)
};

struct series_table {
    int count;
    series *list;      // count records, data file list order
    int entered;       // series being raced for points, or -1
    int entered_event; // its event index, or -1
};

// One row of a finishing order handed to series_record_places.
struct series_runner {
    int player;         // 1: the player (placed), 0: a robot
    const char *number; // a robot's number text
};

extern series_table series_tab;

// --- loading (start-up) ---
// Builds the table from names (null ended) against tracks; always 1.
int series_load_from(const char *const *names, series_track_lookup tracks);
// Parses one series file from s into out (the standings not read); 1, or 0
// with a log line and nothing left allocated.
int series_parse(stream *s, const char *file, series_track_lookup tracks, series *out);
// Reads standings from s into out's places; the events read whole.
int series_read_standings(stream *s, series *out);
// Frees every series (tests and shutdown).
void series_free_all(void);

// --- results ---
// Recomputes every closed round's ranks from the run events.
void series_rank_rounds(series *s);
// Places the runners (in finishing order) in s's next event and counts it
// run: robots by matching roster number, unmatched riders take no place,
// anyone unplaced is last. 1, or 0 when every event is already run.
int series_record_places(series *s, const series_runner *order, int count);
// Writes s's run events' places as standings text; 1 when every write worked.
int series_write_standings(stream *out, const series *s);
// Rewrites s's standings file whole; 1 saved, 0 failed (old file kept).
int series_save_standings(const series *s);
// Records the race just ended or abandoned when it is the entered series'
// next event, then clears the entered series and event.
void series_record_event(void);

// --- for the series screens ---
// Marks series index's next event as the one being raced for points; 1, or
// 0 when the index is out of range or every event is run.
int series_enter(int index);
// The name of the event being raced for points, or null when none is.
const char *series_entered_event_name(void);
// Fills kinds (160 gate kinds) for s's next event: the first event in file
// order, later ones the previous event's last finisher on the first gate of
// the gate order; 1, or 0 when every event is run.
int series_gate_kinds(const series *s, int kinds[TRACK_SLOTS]);
// Totals of round points over the run rounds closed at or before event last,
// and each entrant's latest round rank (TRACK_SLOTS when none).
void series_totals(const series *s, int last, int totals[TRACK_SLOTS],
                   int latest_rank[TRACK_SLOTS]);
// Standings rows order: more total first, then the better latest rank, then
// the lower entrant index (qsort on series_standing).
struct series_standing {
    int entrant, total, latest_rank;
};
int series_cmp_standings(const void *a, const void *b);
