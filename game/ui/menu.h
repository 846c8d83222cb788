// Menu system: one full-screen page at a time over the running 3D view.
//
// A screen is a pair of functions, one drawing it with the widget kit and
// one handling a key for it, plus a null-ended list of its rows'
// rectangles in row order (the highlighted-row numbers). The frame loop
// calls menu_frame_begin at the top of every frame, hands each key press to
// menu_route_key, each pointer move to menu_pointer_moved and draws with
// menu_draw after the HUD. A key that opens or changes a screen is never
// also handled by the new screen: once the loop's routing sees the open
// screen change, keys are ignored until the next frame. Main thread only.
#pragma once

#include "game/ui/menu_hooks.h"
#include "game/ui/widget.h"

enum {
    MENU_NONE = -1,
    MENU_MAIN = 0,
    MENU_NEW_RACE = 1,
    MENU_CHOOSER = 2,
    MENU_PLAYBACK = 3,
    MENU_SERIES_LIST = 4,
    MENU_SERIES = 5,
    MENU_TIME_TRIAL = 6,
    MENU_BIKE_SETUP = 7,
    MENU_SUSPENSION = 8,
    MENU_STABILITY = 9,
    MENU_CONTROLS = 10,
    MENU_GRAPHICS = 11,
    MENU_ADVANCED_GRAPHICS = 12,
    MENU_MULTIPLAYER = 13,
    MENU_CONSOLE = 16,
    MENU_EXIT = 18,
    MENU_MAIN_ROWS = 9,
    MENU_PAGE_ROWS = 20, // entries per page of a paged list
    MENU_GATE_ROWS = 40, // Gate 1..40 on New Race
};

#define MENU_LIST_WIDTH 41.99667f

// The paged list of a choice's entries (screen 2).
struct chooser_state {
    const char *title;
    setting_choice *target;
    void (*callback)(int index); // given the chosen entry's index
    int return_to;               // screen opened again when done
    int page;
    widget_item rows[MENU_PAGE_ROWS];
};

struct menu_state {
    int open;      // screen id, MENU_NONE when no menu is open
    int row;       // highlighted row
    int changed;   // the open screen changed this frame: keys are ignored
    int quit;      // set by the exit screen; the loop ends the program
    int last_seen; // the screen the routing saw last
    chooser_state chooser;
    control_binding *capture;    // the binding being captured, or null
    int server_history_position; // Server field's place in the history, -1 none
};

extern menu_state menu;

// --- opening and closing ---
// Closes all menus, clears the flags and ends a pending capture.
void menu_reset(void);
// Ends a pending binding capture, leaving the binding as it was.
void menu_capture_cancel(void);
// Opens screen id (MENU_NONE closes all) with row 0.
void menu_open(int id);
// 1 when a screen with this id exists in the screen table.
int menu_screen_exists(int id);

// --- per frame (frame loop) ---
// Clears the screen-changed flag; top of every frame.
void menu_frame_begin(void);
// Routes one key press: a pending binding capture takes it first, Esc
// opens the main menu or closes all menus, the
// chat key (with no menu open, outside the editor camera) opens the
// console, other keys go to the open screen. 1 when the menu took the key
// (the game must not act on it), 0 when no menu is open and it was not used.
int menu_route_key(int key, int chat_key, int editor_camera);
// Pointer motion: while held, the open screen gets MENU_DRAG_KEY; otherwise
// (no binding capture pending) the row under the pointer is highlighted.
void menu_pointer_moved(int x, int y, int button_held, int capture_pending);
// Draws the open screen (nothing when none is open).
void menu_draw(void);
// Handles a key for the open screen (ignored while the changed flag is set).
void menu_key(int key);
// The open screen's row list, or null (no menu, exit screen).
widget_rect *const *menu_rows(void);

// --- screen helpers ---
// Up and down move the highlighted row within first..last (no wrap); 1 when the key was one of them.
int menu_move_row(int key, int first, int last);
// The dimmed backdrop and the build-date text.
void menu_draw_backdrop(void);
void menu_draw_main(void);
void menu_key_main(int key);
widget_rect *const *menu_rows_main(void);
void menu_draw_exit(void);
// The common page frame: backdrop, 32-line layout, title and the back item
// on row 0; the caller draws further rows and calls widget_end.
void menu_page_begin(const char *title, widget_item *back, widget_cursor *cursor,
                     widget_scale *scale);
// Row movement of a paged list whose entries are rows first..first+19 with
// Prev Page above and Next Page below; left = entries on this page and
// after. Moves that land on empty rows keep going; clamped to 0..first+20.
int menu_move_paged(int key, int first, int left);
// Draws Prev Page, the 20 rows (empty ones cleared) and Next Page; the
// rows are first_row..first_row+19. A null prev or next is left out.
void menu_draw_paged_list(widget_item *prev, widget_item *entries, widget_item *next, int first_row,
                          widget_cursor *cursor, const widget_scale *scale);
// One settings row of a page: a choice or a slider (the other is null).
struct menu_setting_row {
    setting_choice *choice;
    setting_slider *slider;
};
// Draws the row's choice or slider, left-aligned.
void menu_draw_setting(const menu_setting_row *row, int highlighted, const widget_cursor *cursor,
                       const widget_scale *scale, float width, float split);
// The row's choice or slider key function; 1 when the key was used.
int menu_setting_key(const menu_setting_row *row, int key);
// The row's rectangle.
widget_rect *menu_setting_rect(const menu_setting_row *row);
// Leaves the menus for a race: closes them and, when connected, leaves the
// race server first (a local race is raced offline).
void menu_leave_for_race(void);

// --- race screens ---
void menu_draw_new_race(void);
void menu_key_new_race(int key);
widget_rect *const *menu_rows_new_race(void);
void menu_draw_time_trial(void);
void menu_key_time_trial(int key);
widget_rect *const *menu_rows_time_trial(void);
void menu_draw_chooser(void);
void menu_key_chooser(int key);
widget_rect *const *menu_rows_chooser(void);
void menu_draw_playback(void);
void menu_key_playback(int key);
widget_rect *const *menu_rows_playback(void);
// --- setup screens ---
void menu_draw_graphics_sound(void);
void menu_key_graphics_sound(int key);
widget_rect *const *menu_rows_graphics_sound(void);
void menu_draw_advanced_graphics(void);
void menu_key_advanced_graphics(int key);
widget_rect *const *menu_rows_advanced_graphics(void);
// The preset column (0..3) the ten graphics settings match, the last
// matching one; -1 for custom settings.
int menu_graphics_preset_matched(void);

void menu_draw_controls(void);
void menu_key_controls(int key);
widget_rect *const *menu_rows_controls(void);
// One Customize Controls row: label, then the key, the axis or "None".
void menu_draw_binding_row(control_binding *b, int highlighted, const widget_cursor *cursor,
                           const widget_scale *scale, float width, float split);
// Starts capturing the next key or pushed axis into b, watching every
// centred axis of the window.
void menu_binding_capture_start(control_binding *b);
// Frame loop, while a capture is pending, before any other handling of a
// key press: Esc cancels, a named key becomes the binding; 1 when a
// capture was pending (the key is used up).
int menu_capture_key(int key);
// Frame loop, after each step's events: a watched axis pushed past half
// way becomes the binding.
void menu_capture_poll_axes(void);
// The watched axis that wins: the largest |reading| / 32768 above 0.5; -1
// when none does.
int menu_capture_pick_axis(const int *readings, int count);

void menu_draw_bike_setup(void);
void menu_key_bike_setup(int key);
widget_rect *const *menu_rows_bike_setup(void);
void menu_draw_suspension(void);
void menu_key_suspension(int key);
widget_rect *const *menu_rows_suspension(void);
void menu_draw_stability(void);
void menu_key_stability(int key);
widget_rect *const *menu_rows_stability(void);
// Chooser callback for the Bike: a different bike rebuilds the Bike
// Graphics list and selects "default"; the same bike changes nothing.
void menu_chooser_set_bike(int index);

void menu_draw_multiplayer(void);
void menu_key_multiplayer(int key);
widget_rect *const *menu_rows_multiplayer(void);
// One line of the Multiplayer screen's rider table, as drawn.
struct menu_rider_row {
    char slot[8], ping[16], number[8], bike[64], name[64];
};
// The table line of a slot the server told of (the own rider or a remote
// one); 0 for any other slot.
int menu_multiplayer_row(int slot, menu_rider_row *out);

// Opens the chooser over the open screen for the target choice's entries.
void menu_chooser_open(const char *title, setting_choice *target, void (*callback)(int index));
// Chooser callback: the target choice's index becomes index.
void menu_chooser_set_choice(int index);
// --- points series screens ---
struct series;
struct series_standing;
// The series list's page and the series shown on screen 5.
struct series_list_state {
    int page;
    int shown;
};
extern series_list_state menu_series;
// Back to page 0 and series 0 with the first 20 names; call after the
// series table is (re)loaded.
void menu_series_reset(void);
void menu_draw_series_list(void);
void menu_key_series_list(int key);
widget_rect *const *menu_rows_series_list(void);
void menu_draw_series(void);
void menu_key_series(int key);
widget_rect *const *menu_rows_series(void);
// Starts the shown series' next event (its track, minutes, laps, the
// series' robot skill and line-up); 1 started, 0 when no event is left.
int series_start_event(void);
// Standings rows of s for the rounds closed at or before last_event, best
// first, into out (robots + 1 rows); the row count.
int menu_series_standings(const series *s, int last_event, series_standing *out);
// One entrant's cell for the round of events start..closer: "%d (%d)",
// "%d (%d-%d)", "%d (%d-%d-%d)" when run, "- (%d-)" half run, else "-";
// the snprintf result.
int menu_series_round_text(const series *s, int start, int closer, int entrant, char *out, int cap);
