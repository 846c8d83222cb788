// Refused images: the one log line per image, and the two bounds every
// reader applies before it allocates: a size no texture can have, and pixel
// data that the bytes left in the file cannot fill (a few header bytes can
// claim gigabytes). An image asked for again and again (every billboard that
// uses it) is logged the first time only.
#include "base/image.h"

#include <stdio.h>
#include <string.h>

#include "base/stream.h"
#include "platform/wenk.h"

namespace {

enum { REMEMBERED = 512 };

// FNV-1a of the names already logged; a full table logs on (more than
// REMEMBERED broken images is a broken install, worth every line).
uint64_t logged[REMEMBERED];
int logged_count;

uint64_t name_hash(const char *name)
{
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        h = (h ^ *p) * 1099511628211ull;
    return h;
}

// name without the texture loader's "!" and the file layer's "@".
const char *plain_name(const char *name)
{
    if (name[0] == '!')
        name++;
    return name[0] == '@' ? name + 1 : name;
}

} // namespace

void img_refused(const char *name, const char *why)
{
    name = plain_name(name ? name : "");
    uint64_t h = name_hash(name);
    for (int i = 0; i < logged_count; i++)
        if (logged[i] == h)
            return;
    if (logged_count < REMEMBERED)
        logged[logged_count++] = h;
    wenk_log("Warning: image '%.900s' refused: %s\n", name, why);
}

void img_refused_forget(void) { logged_count = 0; }

int img_size_usable(const char *name, int w, int h)
{
    if (img_size_ok(w, h))
        return 1;
    char why[160];
    if (w < 1 || h < 1)
        snprintf(why, sizeof why, "its size %dx%d is empty", w, h);
    else
        snprintf(why, sizeof why,
                 "%dx%d is larger than any texture the game can use (at most %d a side, %d "
                 "pixels)",
                 w, h, IMG_MAX_SIDE, IMG_MAX_PIXELS);
    img_refused(name, why);
    return 0;
}

int img_data_fits(struct stream *s, int64_t needed, const char *name)
{
    int64_t left = fs_bytes_left(s);
    if (left >= needed)
        return 1;
    char why[160];
    snprintf(why, sizeof why, "the file ends before its pixels (%lld bytes for %lld)",
             (long long)left, (long long)needed);
    img_refused(name, why);
    return 0;
}
