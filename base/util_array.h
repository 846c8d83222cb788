// Growable tables: the form of every dynamic table. Element storage on the
// heap starts with room for 16 elements and doubles when full. A failed
// growth silently drops the new element; the table never frees what its
// elements point to. Main thread only; nothing is locked.
#pragma once

#include <stdint.h>

enum {
    UTIL_ARRAY_START = 16, // capacity of a new table
};

struct growable_array {
    void *items;          // element_size * capacity bytes, heap
    int32_t capacity;     // elements that fit
    int32_t count;        // elements in use, 0..capacity
    int32_t element_size; // bytes per element
};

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
