// Log file, library options and fatal-error reporting.
//
// The program keeps one log file for the whole run. Its path comes from the
// environment variable WENK_LOGFILE or, when that is unset, from the
// program's own very first message "WENK_LOGFILE=path". A path starting with
// ">>" appends, one starting with ">" (or nothing) truncates. Without either
// the run has no log. The log is a regular file opened never through a
// symbolic link and never blocking (a FIFO or a link there is refused); a
// log that does not open is said on standard error and the run goes on
// without one. Every line starts with the stamp "[h:mm:ss.hh] " on the
// wenk_time clock and the file is flushed after every call.
//
// Library options come from WENK_OPTIONS, a text like
// "[dsnd:no][sound-rate:44100][threaded:yes]", read once on the first query.
// Names and values are case-sensitive; a value that does not read logs
// "unrecognized setting for NAME" and gives the caller's default.
#pragma once

#include <stddef.h>

// Longest option name searched for; longer names are cut.
#define WENK_OPTION_NAME_MAX 60
// Longest message box text; longer texts are cut.
#define WENK_MESSAGE_MAX 1023

// --- log ---
// Writes one stamped, printf-style message (the caller supplies the line
// end); returns fflush's result (0 when written or there is no log, EOF when
// the write failed).
int wenk_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Closes the log file; later messages are dropped. Registered with atexit.
void wenk_log_close(void);
// Closes the log and forgets the choice of log file, the last error and the
// option text, so that the next message and query decide afresh (tests).
void wenk_log_reset(void);
// Why the chosen log file could not be opened ("Can't open the log file
// 'PATH': REASON"), or null when it opened or none was chosen.
const char *wenk_log_failure(void);
// Formats the stamp of time (s, us) into out ("[26:00:00.00] "); returns its
// length, or 0 when it does not fit.
int wenk_log_format_stamp(char *out, size_t size, int s, int us);

// --- errors ---
// Logs "Error: TEXT" and keeps text (not copied: pass a literal) as the last
// error.
void wenk_error(const char *text);
// The last text given to wenk_error, "Unknown" before the first.
const char *wenk_last_error(void);

// --- options ---
// The bool option NAME: 1 for "yes"/"on", 0 for "no"/"off", def when absent
// or unreadable.
int wenk_option_bool(const char *name, int def);
// The int option NAME (a decimal number right after the colon), def when
// absent or unreadable.
int wenk_option_int(const char *name, int def);

// --- debug level ---
// How much the whole program logs: 0 normal, 1 "--debug", 2 "--super-debug".
// Set once by the game shell at start-up; read by every layer.
void wenk_set_debug_level(int level);
int wenk_debug_level(void);

// --- message box ---
// Reports a message to the player: the text (printf-style, cut at
// WENK_MESSAGE_MAX characters) always goes to standard error and the log;
// a modal box with an OK button is shown only when a display is available
// and TRELVANE_NO_MESSAGE_BOX is unset, so a run without a display never
// blocks here.
void wenk_message_box(const char *title, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
