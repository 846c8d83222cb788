// The string pool (one shared copy of each distinct text, kept for the
// run), suffix tests and suffix replacement for variant file names.
#include "base/util_string.h"
#include "base/util_alloc.h"
#include "base/util_array.h"

#include <string.h>

// Interning searches a pool that is created on first use and compares by content, so equal texts
// come back as the same pointer. The suffix helpers share no state with it and compare raw bytes
// at the tail.
static growable_array str_pool;
static int str_pool_ready;

const char *str_intern(const char *text)
{
    if (!str_pool_ready)
        str_pool_ready = util_array_init(&str_pool, sizeof(char *));
    for (int i = 0; i < str_pool.count; i++) {
        const char *pooled = *(const char **)util_array_at(&str_pool, i);
        if (strcmp(pooled, text) == 0)
            return pooled;
    }
    char *copy = mem_strdup_or_die(text);
    // When the pool could not be set up, the copy is still returned, but a repeated text then gets
    // a new pointer.
    if (str_pool_ready)
        util_array_append(&str_pool, &copy);
    return copy;
}

char *str_replace_suffix(const char *name, const char *suffix, const char *replacement)
{
    size_t n = strlen(name), s = strlen(suffix), r = strlen(replacement);
    // The length test comes first because n - s is unsigned and would wrap for a suffix longer
    // than the name.
    if (s > n || memcmp(name + n - s, suffix, s) != 0)
        return NULL;
    // Replacing ".bmp" by ".jpeg" in "a.bmp" takes 5 - 4 + 5 + 1 = 7 bytes; the last is the
    // terminator, copied along with replacement.
    char *out = (char *)mem_alloc_or_die(n - s + r + 1);
    memcpy(out, name, n - s);
    memcpy(out + n - s, replacement, r + 1);
    return out;
}

int str_ends_with(const char *text, const char *suffix)
{
    size_t n = strlen(text), s = strlen(suffix);
    return n >= s && memcmp(text + n - s, suffix, s) == 0;
}
