// Shared utilities: growable tables, heap sort, the console line ring,
// allocation that ends the program on failure, and the string pool.
//
// A growable_array is the form of every dynamic table: element storage on
// the heap that starts with room for 16 elements and doubles when full. A
// failed growth silently drops the new element; the table never frees what
// its elements point to. The console ring keeps the last 1000 message lines
// and how many recent ones show on screen; the game shell lowers the notice
// count as its clock passes the expiry. Main thread only; nothing is locked.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    UTIL_ARRAY_START = 16,     // capacity of a new table
    CONSOLE_LINES = 1000,      // lines kept in the ring
    CONSOLE_LINE_SIZE = 128,   // bytes per line: 127 characters and a zero
    CONSOLE_MAX_NOTICES = 5,   // recent lines shown at most
};

struct growable_array {
    void *items;          // element_size * capacity bytes, heap
    int32_t capacity;     // elements that fit
    int32_t count;        // elements in use, 0..capacity
    int32_t element_size; // bytes per element
};

struct console_ring {
    char lines[CONSOLE_LINES][CONSOLE_LINE_SIZE]; // zero-terminated lines
    int32_t next;          // slot the next line overwrites, 0..999
    int32_t notice_count;  // recent lines on screen, 0..5
    double notice_expiry;  // game clock time at which notice_count next drops
};

// The program's one console ring (the console screen and the HUD read it).
extern console_ring util_console;

// --- growable tables ---
// Sets up an empty table with room for 16 elements; 1, or 0 when the
// storage could not be allocated (the table is then empty with capacity 0).
int util_array_init(growable_array *a, int element_size);
// Copies element_size bytes from element (zeros when element is null) to the
// end, doubling the storage when full; 1 appended, 0 dropped (no room).
int util_array_append(growable_array *a, const void *element);
// Element i, or null when i is outside 0..count-1.
void *util_array_at(const growable_array *a, int i);
// Removes element i, moving later ones down in order; 1, or 0 for a bad index.
int util_array_remove(growable_array *a, int i);
// Frees the storage (not what elements point to); the table becomes empty.
void util_array_free(growable_array *a);

// --- sorting ---
// In-place heap sort into ascending order of compare (> 0: a goes after b).
// Not stable; the order of equal elements is fixed by the algorithm and
// callers rely on it.
void util_heap_sort(void *base, int count, int element_size,
                    int (*compare)(const void *a, const void *b));

// --- console ring ---
// Clears every line, the next slot and the notices (start-up).
void util_console_clear(void);
// Lets the console read the game clock (seconds) for notice expiry; with
// none set the clock reads 0.
void util_console_set_clock(const double *game_clock);
// Logs text and adds it as a line (at most 127 characters kept); returns
// the new notice count (1..5).
int util_console_print(const char *text);

// --- allocation ---
// Set by the game shell: closes audio and the window before a fatal message.
void util_set_fatal_hook(void (*hook)(void));
// Allocates size bytes (at least 1); never returns on failure: shows
// "Error" / "Out of virtual memory" and ends the program with status 1.
void *mem_alloc_or_die(size_t size);
// Resizes p as realloc does; never returns on failure (as mem_alloc_or_die).
void *mem_realloc_or_die(void *p, size_t size);
// A heap copy of text; never returns on failure (as mem_alloc_or_die).
char *mem_strdup_or_die(const char *text);
// Ends the program as an allocation failure does (for fatal failures of
// allocations made elsewhere, such as by a library).
[[noreturn]] void mem_die(void);

// --- strings ---
// The pooled copy of text (one per distinct text, kept for the run); never
// null. The caller keeps it and never frees it.
const char *str_intern(const char *text);
// When name ends with suffix (exact bytes): a new heap copy with that suffix
// replaced by replacement, owned by the caller; otherwise null.
char *str_replace_suffix(const char *name, const char *suffix, const char *replacement);
// 1 when text ends with suffix (exact bytes; any text ends with ""), else 0.
int str_ends_with(const char *text, const char *suffix);
