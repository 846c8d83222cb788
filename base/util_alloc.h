// Allocation that ends the program when memory runs out: the shell's fatal
// hook closes audio and the window first, then the player is told.
#pragma once

#include <stddef.h>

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
