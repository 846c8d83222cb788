// The console ring: the last 1000 message lines, and how many recent ones
// show on screen. Every line also goes to the log. The game shell lowers the
// notice count as its clock passes the expiry; the console screen and the
// HUD read the ring. Main thread only; nothing is locked.
#pragma once

#include <stdint.h>

enum {
    CONSOLE_LINES = 1000,    // lines kept in the ring
    CONSOLE_LINE_SIZE = 128, // bytes per line: 127 characters and a zero
    CONSOLE_MAX_NOTICES = 5, // recent lines shown at most
};

struct console_ring {
    char lines[CONSOLE_LINES][CONSOLE_LINE_SIZE]; // zero-terminated lines
    int32_t next;                                 // slot the next line overwrites, 0..999
    int32_t notice_count;                         // recent lines on screen, 0..5
    double notice_expiry; // game clock time at which notice_count next drops
};

// The program's one console ring (the console screen and the HUD read it).
extern console_ring util_console;

// Clears every line, the next slot and the notices (start-up).
void util_console_clear(void);
// Lets the console read the game clock (seconds) for notice expiry; with
// none set the clock reads 0.
void util_console_set_clock(const double *game_clock);
// Logs text and adds it as a line (at most 127 characters kept); returns
// the new notice count (1..5).
int util_console_print(const char *text);
