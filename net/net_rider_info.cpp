// Rider-info texts: the own rider's out, any rider's in.
#include "net/net.h"

#include <stdio.h>
#include <string.h>

#include "base/util_string.h"

// Keeps one record per rider slot and converts its texts to and from the form sent over the
// network. That form is five fields joined by '|' (bike, gear, two graphics, helmet), then the
// number and the name on lines of their own. Parsing fills the texts only; the receiving code sets
// the ping, ticks and gate kind in the same records.
net_rider_info_record net_rider_info[TRACK_SLOTS];

static const char *or_empty(const char *s) { return s ? s : ""; }

int net_format_rider_info(char *buffer, int capacity)
{
    net_own_texts t;
    memset(&t, 0, sizeof t);
    if (net_hook.own_texts)
        net_hook.own_texts(&t);
    const char *f[7] = {or_empty(t.bike),          or_empty(t.gear),
                        or_empty(t.bike_graphics), or_empty(t.wheel_graphics),
                        or_empty(t.helmet),        or_empty(t.number),
                        or_empty(t.name)};
    if (capacity <= 0)
        return 0;
    // Four bars and two newlines.
    size_t total = 6;
    for (const char *s : f)
        total += strlen(s);
    int n;
    // At capacity 465, texts of 458 bytes make 464 and fit with the zero. One byte more selects
    // the short form, which gives up gear, graphics and helmet so that number and name have room.
    if (total < (size_t)capacity)
        n = snprintf(buffer, (size_t)capacity, "%s|%s|%s|%s|%s\n%s\n%s", f[0], f[1], f[2], f[3],
                     f[4], f[5], f[6]);
    else
        n = snprintf(buffer, (size_t)capacity, "%s\n%s\n%s", f[0], f[5], f[6]);
    // snprintf returns the length it wanted, so a cut text is reported as capacity - 1.
    return n < 0 ? 0 : (n < capacity ? n : capacity - 1);
}

// Cuts text at the first c; the rest after it, or null when there is none.
static char *cut(char *text, char c)
{
    char *at = text ? strchr(text, c) : nullptr;
    if (!at)
        return nullptr;
    *at = 0;
    return at + 1;
}

// Cuts text apart in place, so the caller's buffer is changed.
int net_parse_rider_info(int slot, char *text)
{
    if (slot < 0 || slot >= TRACK_SLOTS || !text)
        return 0;
    net_rider_info_record *r = &net_rider_info[slot];
    char *second = cut(text, '\n');
    if (second) {
        char *third = cut(second, '\n');
        snprintf(r->number, sizeof r->number, "%.3s", second);
        if (third) {
            // Drops anything after the name's line.
            cut(third, '\n');
            r->name = str_intern(third);
        }
    }
    const char **fields[5] = {&r->bike, &r->gear, &r->bike_graphics, &r->wheel_graphics,
                              &r->helmet};
    char *field = text;
    // Stops at the last field present: the short form replaces only the bike and leaves the other
    // four as they were.
    for (int i = 0; i < 5 && field; i++) {
        char *next = cut(field, '|');
        *fields[i] = str_intern(field);
        field = next;
    }
    return 1;
}

void net_rider_info_clear(void) { memset(net_rider_info, 0, sizeof net_rider_info); }
