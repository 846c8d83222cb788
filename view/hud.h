// Race HUD and the results overlay.
//
// The race HUD shows the viewed rider's rev counter and gear, the pitboard
// (number, lap and position, gap, last and best lap), lapping notices, the
// rider's name online, the lean indicator, the track map and the race title
// in its first three seconds. The results overlay shows the results table
// once riders finish, the total race time and penalties, and the frame
// rate, race time, ping, render statistics and notice lines. Everything is
// placed in view extent units at z = -1 and scaled by h / h0 (h the view's
// half height, h0 that of the default 110 degree view), so it keeps its
// screen size whatever the field of view.
//
// The race's standings and results come in through `hud_world`, which the
// game shell fills; the gate ticks are read from the riders themselves and
// the lap arithmetic from the loaded track's gate sequence. The text and
// layout functions need no GL context; the draw functions do.
#pragma once

#include "view/scene.h"

struct rider;

enum {
    HUD_LAPPING_LINE = 1024, // characters of the lapping notice line
    HUD_TEXT = 128,          // one formatted HUD text
    HUD_INFO_LINES = 16,     // FPS, time, ping, six statistics, five notices
};

#define HUD_H0 1.0710775f // 0.75 * tan(55 degrees)

// One standings or results entry: more gates first, then the earlier tick.
struct hud_standing {
    int slot;
    int gates; // gates passed
    int tick;  // tick at the last gate passed, 0 = none
};

// The race as the HUD sees it; the game shell keeps it current.
struct hud_race {
    hud_standing standings[TRACK_SLOTS];
    int standings_count;
    hud_standing results[TRACK_SLOTS];
    int results_count;
    int results_final;
    int length_ticks; // 0 = laps only
    int laps;
    const char *title;       // track long name or series event name; null = none
    const char *viewed_name; // rider-info name of the viewed remote rider, or null
    unsigned int tach, shifter, pitboard, map; // HUD images, 0 = none
    int draw_fps, draw_time, draw_ping, render_stats, lean_indicator;
    float *frame_time_max; // the frame loop's largest and smallest
    float *frame_time_min; // frame times (reset by the overlay)
    int ping_ticks;        // own slot's ping
    int server_tick_estimate;
};

extern hud_race hud_world;

// Where an element sits: origin in view units and its scale.
struct hud_place {
    float x, y, scale;
};

// The places of the rev counter (dial centre), pitboard and map corner in a
// view of half width w and half height h.
struct hud_layout {
    hud_place tach, pitboard, map, title, lean;
};

// The texts of the pitboard.
struct hud_pitboard {
    char number[HUD_TEXT];
    char lap_position[HUD_TEXT]; // "L%d P%d" or in a time trial "P%d"
    char gap[HUD_TEXT];
    char times[HUD_TEXT]; // last and best laps, each when above 0
};

// One row of the results table.
struct hud_result_row {
    int slot;
    char number[HUD_TEXT], laps[HUD_TEXT], gap[HUD_TEXT], best[HUD_TEXT], best_lap[HUD_TEXT];
    float grey; // 1 for the viewed rider, 0.75 for others
    int bar;    // drawn on a light bar
};

// The results table's columns: number, laps, gap, best lap, its number.
enum { HUD_RESULT_COLUMNS = 5 };

// A column head over the table, its span in units of the 17-unit bar.
struct hud_result_head {
    const char *text;
    float x0, x1;
};
extern const hud_result_head hud_result_heads[HUD_RESULT_COLUMNS];

// Where a row's values lie, in units of the bar, from its left edge.
struct hud_result_cells {
    float x0[HUD_RESULT_COLUMNS], x1[HUD_RESULT_COLUMNS];
};

// --- start-up (GL context current) ---

// Takes the HUD images "tach.png", "shifter.png" and "pitboard.png" (full
// detail) into hud_world; 1 when all three loaded.
int hud_load_images(void);

// --- layout and texts (no GL) ---

void hud_place_elements(float half_width, float half_height, hud_layout *out);
// Column and row of the gear's digit in the 3 x 3 atlas.
void hud_gear_cell(int gear, int *column, int *row);
// Needle turn in degrees clockwise from straight up.
float hud_needle_degrees(float rpm);
// "%d:%02d.%d" (tenths) and "%d:%02d.%03d" (milliseconds) of seconds.
void hud_format_tenths(char *out, int size, float seconds);
void hud_format_millis(char *out, int size, float seconds);
// Laps completed from a gate count with the track's gate sequence.
int hud_laps_of(int gates);
// 1 when r has finished the race: the race's own test, or his flag alone
// without the rules' hook.
int hud_rider_finished(rider *r);
// Lap n's time in seconds (0 when not complete or a tick is missing).
float hud_lap_time(const rider *r, int n);
// Best lap among laps 2.. (first of equal times); writes its number, 0 none.
float hud_best_lap(const rider *r, int *lap);
// The last completed lap's time when at least two are complete, else 0.
float hud_last_lap(const rider *r);
// Gap in seconds of standings entry i to its neighbour (positive for a lead).
float hud_gap(const hud_standing *list, int count, int i);
// Pitboard texts of the rider at standings index position (-1 none).
void hud_pitboard_texts(const rider *r, int position, hud_pitboard *out);
// The lapping notice of the viewed rider at standings index position; 1
// when the line is not empty.
int hud_lapping_line(int position, char *out, int size);
// The race title's two lines and alpha at race time t seconds; 0 after 3 s.
int hud_title_texts(float t, char *name, char *length, int size, float *alpha);
// Lean angle of the ground against the bike and the arc it draws.
float hud_lean_angle(const rider *r);
void hud_lean_arc(float a, float *start, float *end, int *red);
// Rows of the results table (finished riders only); how many were written.
int hud_result_rows(int viewed_slot, hud_result_row *rows, int max);
// Where the row's values stand in half-size text (the loaded font's widths).
void hud_result_layout(const hud_result_row *row, hud_result_cells *out);
// The total race time line and the penalty lines of final results; returns
// the penalty lines written.
int hud_penalty_lines(char *total, int size, char lines[][HUD_TEXT], int max);
// The lines at the right of the overlay (FPS, time, ping, statistics,
// notices) in order; resets the frame times as the overlay does.
int hud_info_lines(char lines[][HUD_TEXT], int max);

// --- drawing (GL context current, projection of the view set) ---

void hud_draw_arc(float start, float end, float inner, float outer, const float inner_rgba[4],
                  const float outer_rgba[4]);
void hud_draw_lean_indicator(const rider *r);
void hud_draw_race(int viewed_slot);
void hud_draw_results(int viewed_slot);
