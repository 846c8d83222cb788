// In-place heap sort with byte-wise swaps, so records of any size sort
// without extra memory. The sift order fixes where equal elements end up.
#include "base/util_sort.h"

#include <stddef.h>

static void swap_bytes(char *a, char *b, int size)
{
    for (int i = 0; i < size; i++) {
        char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

static void sift_down(char *base, int a, int n, int size,
                      int (*compare)(const void *, const void *))
{
    int c = 2 * a + 1;
    while (c < n) {
        if (c + 1 < n && compare(base + (size_t)(c + 1) * size, base + (size_t)c * size) > 0)
            c++;
        if (compare(base + (size_t)c * size, base + (size_t)a * size) <= 0)
            return;
        swap_bytes(base + (size_t)c * size, base + (size_t)a * size, size);
        a = c;
        c = 2 * a + 1;
    }
}

void util_heap_sort(void *base, int count, int element_size,
                    int (*compare)(const void *a, const void *b))
{
    char *b = (char *)base;
    for (int a = count / 2 - 1; a >= 0; a--)
        sift_down(b, a, count, element_size, compare);
    for (int e = count - 1; e >= 0; e--) {
        swap_bytes(b, b + (size_t)e * element_size, element_size);
        sift_down(b, 0, e, element_size, compare);
    }
}
