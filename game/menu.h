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

#include "game/widget.h"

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
};

struct menu_state {
    int open;        // screen id, MENU_NONE when no menu is open
    int row;         // highlighted row
    int changed;     // the open screen changed this frame: keys are ignored
    int quit;        // set by the exit screen; the loop ends the program
    int last_seen;   // the screen the routing saw last
};

extern menu_state menu;

// --- opening and closing ---
// Opens screen id (MENU_NONE closes all) with row 0.
void menu_open(int id);
// 1 when a screen with this id exists in the screen table.
int menu_screen_exists(int id);

// --- per frame (frame loop) ---
// Clears the screen-changed flag; top of every frame.
void menu_frame_begin(void);
// Routes one key press: Esc opens the main menu or closes all menus, the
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
