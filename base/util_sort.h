// Sorting: the one in-place sort of the program's tables.
#pragma once

// In-place heap sort into ascending order of compare (> 0: a goes after b).
// Not stable; the order of equal elements is fixed by the algorithm and
// callers rely on it.
void util_heap_sort(void *base, int count, int element_size,
                    int (*compare)(const void *a, const void *b));
