// Growable tables: heap storage that starts at 16 elements and doubles.
#include "base/util_array.h"

#include <stdlib.h>
#include <string.h>

// Stores fixed-size elements by value in one contiguous block, which append enlarges on demand and
// removal keeps gapless. Growth and removal move elements, so a pointer from util_array_at must
// not be held across either.
int util_array_init(growable_array *a, int element_size)
{
    a->count = 0;
    a->element_size = element_size;
    a->items = malloc((size_t)element_size * UTIL_ARRAY_START);
    a->capacity = a->items ? UTIL_ARRAY_START : 0;
    return a->items != NULL;
}

// Doubles the storage; 0 leaves the table as it was.
static int array_grow(growable_array *a)
{
    // A table whose first allocation failed has capacity 0; starting from 8 makes the doubling
    // give 16, and realloc of null allocates afresh.
    int capacity = a->capacity > 0 ? a->capacity : UTIL_ARRAY_START / 2;
    if (capacity > INT32_MAX / 2)
        return 0;
    size_t bytes = (size_t)a->element_size * (size_t)capacity * 2;
    // Kept apart from a->items, since a failed realloc leaves the old block valid.
    void *items = realloc(a->items, bytes);
    if (!items)
        return 0;
    a->items = items;
    a->capacity = capacity * 2;
    return 1;
}

int util_array_append(growable_array *a, const void *element)
{
    if (a->count >= a->capacity && !array_grow(a))
        return 0;
    char *slot = (char *)a->items + (size_t)a->count * a->element_size;
    if (element)
        memcpy(slot, element, a->element_size);
    else
        memset(slot, 0, a->element_size);
    a->count++;
    return 1;
}

void *util_array_at(const growable_array *a, int i)
{
    if (i < 0 || i >= a->count)
        return NULL;
    return (char *)a->items + (size_t)i * a->element_size;
}

int util_array_remove(growable_array *a, int i)
{
    if (i < 0 || i >= a->count)
        return 0;
    char *slot = (char *)a->items + (size_t)i * a->element_size;
    // Removing index 1 of 5 moves 3 elements; removing the last moves none.
    memmove(slot, slot + a->element_size, (size_t)(a->count - i - 1) * a->element_size);
    a->count--;
    return 1;
}

void util_array_free(growable_array *a)
{
    free(a->items);
    a->items = NULL;
    a->capacity = 0;
    a->count = 0;
}
