// Input events, key names and aliases.
//
// All input arrives as time-stamped events in one code space:
//   0..255                  a character typed into the window
//   0x1000 + scan code      a key; the PC set-1 scan code, 256 added for
//                           extended keys (9 bits: 0..511)
//   0x2000, 0x2001, 0x2002  the window's left, middle and right mouse button
//   0xdead                  the window's close request (close box, SIGINT,
//                           SIGTERM); the game decides whether to quit
//   device code * 65536 + n button n (0..255) of an input device
// The window and the device polls push events into a ring of 256; the frame
// loop takes them all, or only those stamped no later than a given moment so
// that each input lands in the fixed step in which it happened. Stamps are on
// the wenk_time clock. The ring never reorders: it is a queue in arrival
// order, and a full ring drops new events.
//
// Keys and buttons have names (stored in bindings); names can be aliased.
// Names match exactly first, then loosely: case is ignored and '_' and
// white space count as blanks ("left_ctrl" finds "Left Ctrl").
#pragma once

struct wenk_window;
struct wenk_device;

#define WENK_EVENT_RING_SIZE 256
#define WENK_KEY_BASE 0x1000
#define WENK_KEY_SCAN_COUNT 512
#define WENK_MOUSE_LEFT 0x2000
#define WENK_MOUSE_MIDDLE 0x2001
#define WENK_MOUSE_RIGHT 0x2002
#define WENK_EVENT_CLOSE 0xdead
// Bit 31 of a queued code marks a release.
#define WENK_EVENT_RELEASE 0x80000000u

typedef int wenk_event_code;

// The event queue: entry (head + i) mod 256 is the i-th oldest.
struct wenk_event_ring {
    int head;  // 0..255
    int count; // 0..256
    unsigned codes[WENK_EVENT_RING_SIZE];
    unsigned seconds[WENK_EVENT_RING_SIZE];
    unsigned microseconds[WENK_EVENT_RING_SIZE];
};

// --- the ring (no locking; the window's functions below lock) ---
// Queues an event with its stamp; 0 when the ring is full (dropped).
int wenk_event_ring_push(wenk_event_ring *ring, int code, int down, unsigned s, unsigned us);
// Queues an event stamped now; 0 when the ring is full.
int wenk_event_ring_push_now(wenk_event_ring *ring, int code, int down);
// Takes the oldest event and its stamp; 0 when empty. Outputs may be null.
int wenk_event_ring_pop_timed(wenk_event_ring *ring, int *code, int *down, unsigned *s,
                              unsigned *us);
// Takes the oldest event; 0 when empty.
int wenk_event_ring_pop(wenk_event_ring *ring, int *code, int *down);
// Takes the oldest event only when it is stamped no later than (s, us);
// 0 when empty or the oldest is later (later events wait behind it).
int wenk_event_ring_pop_before(wenk_event_ring *ring, int *code, int *down, unsigned s,
                               unsigned us);

// --- the window's queue (pumps messages, polls devices, locks) ---
// Takes the oldest event; 0 when there is none.
int wenk_next_event(wenk_window *w, int *code, int *down);
// As wenk_next_event, with the event's stamp.
int wenk_next_event_timed(wenk_window *w, int *code, int *down, unsigned *s, unsigned *us);
// Takes the oldest event only when stamped no later than (s, us); 0 otherwise.
int wenk_next_event_before(wenk_window *w, int *code, int *down, unsigned s, unsigned us);
// Handles every pending window message, turning input into events.
void wenk_pump_messages(wenk_window *w);

// --- key names ---
// The code of a key or pseudo-key name ("Left Ctrl", "Mouse Left", "0x1ff");
// 0 when the name is unknown.
int wenk_key_code_from_name(int *code, const char *name);
// Resolves name through the aliases, then as a key name, then as a device
// button ("pad.key[3]", "pad button 3"), opening that device's buttons;
// 0 when nothing matches.
int wenk_key_lookup(wenk_window *w, int *code, const char *name);
// The pooled name of code, or null when it has none.
const char *wenk_key_name(wenk_window *w, int code);
// The pooled name "DEVICE button N" of a device's button; null when out of
// memory.
const char *wenk_button_name(wenk_device *d, int code);

// --- aliases and names ---
// The target of name's alias, or name itself when it has none.
const char *wenk_alias_lookup(const char *name);
// Aliases name to target; 0 when name already has an alias (kept) or out of
// memory.
int wenk_alias_add(const char *name, const char *target);
// The pooled copy of text (the same pointer for equal texts, kept for the
// run); null when out of memory.
const char *wenk_intern(const char *text);
// Loose comparison: case-insensitive, '_' and white space as blanks; <0, 0
// or >0. Stops when either text ends.
int wenk_name_compare(const char *a, const char *b);
