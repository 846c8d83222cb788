// The program's clock: milliseconds on the monotonic system clock, handed
// out as whole seconds plus microseconds (always a multiple of 1000). Input
// events are stamped on the same clock, so frame times and event times
// compare directly.
#pragma once

// --- queries ---
// Stores the current time in *s and *us (either may be null); returns 1.
int wenk_time(int *s, int *us);
// Whether stamp (s, us) is no later than (S, US), safe across the unsigned
// 32-bit wrap of the microseconds difference: 1 yes, 0 no.
int wenk_time_no_later(unsigned s, unsigned us, unsigned S, unsigned US);

// --- waiting ---
// Sleeps for s seconds plus us microseconds: a system sleep of one
// millisecond less than asked, then yields until the deadline has passed.
// Stores how far past the deadline it woke in *late_s, *late_us (either may
// be null); returns 1.
int wenk_sleep(int s, int us, int *late_s, int *late_us);
