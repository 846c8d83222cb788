// Console: the menu page that shows the last 50 lines of the console ring
// above a one-line input field, with a history of accepted lines.
//
// A line starting with '/' or '\' is a command (console_execute); any other
// line is a chat message, at most one every 2 seconds of game clock. An
// accepted line goes into the history and the field is cleared; a refused
// one stays in the field for correction. Main thread only.
#pragma once

#include "game/ui/widget.h"

enum {
    CONSOLE_HISTORY_ENTRIES = 100,
    CONSOLE_ENTRY_SIZE = 120, // bytes per history entry
    CONSOLE_FIELD_CAP = 119,  // characters of the input field
    CONSOLE_SHOWN = 50,       // ring lines on the page
    CONSOLE_SCROLL_MAX = 950, // 1000 ring lines - 50 shown
    CONSOLE_NAME_MAX = 255,   // longest demo name with its extension
};

#define CONSOLE_CHAT_INTERVAL 2.0 // seconds between chat lines

// Entry 0 is the line being edited, 1.. the accepted lines, latest first.
struct console_history_table {
    char entries[CONSOLE_HISTORY_ENTRIES][CONSOLE_ENTRY_SIZE];
    int count;    // used entries, 1..100
    int position; // entry the field shows, 0..count-1
};

extern console_history_table console_history;
extern setting_text console_field;
extern int console_scroll;            // lines scrolled back, 0..950
extern double console_last_chat_time; // game clock of the last accepted chat line

// --- lifetime ---
// Empties the history, field and scroll and forgets the last chat time.
void console_reset(void);

// --- the page (menu screen 16) ---
void console_draw(void);
void console_handle_key(int key);
// The ring line shown on page line i (0 top .. 49 bottom) at the current scroll.
int console_ring_line(int i);
// The page's one row: the input field.
widget_rect *const *console_rows(void);

// --- commands ---
// Runs one line; nonzero accepted (goes into the history), 0 refused.
int console_execute(const char *line);
// Writes "@<track dir>.trackinfo" for the loaded track; 1 saved, 0 when no
// track is loaded, the name is unusable or the file could not be written.
int console_save_trackinfo(void);
