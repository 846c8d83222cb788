// The name pool: a sorted table of unique heap strings kept for the run, so
// that equal names share one pointer.
#include "platform/wenk_input.h"

#include <stdlib.h>
#include <string.h>

struct intern_pool {
    char **items; // sorted by strcmp
    int count, capacity;
};

static intern_pool g_pool = {nullptr, 0, 0};

// The index of text in the pool, or where it would go (*found 0).
static int pool_search(const char *text, int *found)
{
    int lo = 0, hi = g_pool.count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(g_pool.items[mid], text);
        if (c == 0) {
            *found = 1;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *found = 0;
    return lo;
}

const char *wenk_intern(const char *text)
{
    int found = 0;
    int at = pool_search(text, &found);
    if (found)
        return g_pool.items[at];
    if (g_pool.count == g_pool.capacity) {
        int cap = g_pool.capacity ? g_pool.capacity * 2 : 64;
        char **grown = (char **)realloc(g_pool.items, sizeof(char *) * cap);
        if (!grown)
            return nullptr;
        g_pool.items = grown;
        g_pool.capacity = cap;
    }
    char *copy = strdup(text);
    if (!copy)
        return nullptr;
    memmove(g_pool.items + at + 1, g_pool.items + at, sizeof(char *) * (g_pool.count - at));
    g_pool.items[at] = copy;
    g_pool.count++;
    return copy;
}
