// Name aliases: a list of (name, target) pairs, newest first; a name keeps
// its first alias.
#include "platform/wenk_input.h"
#include "platform/wenk_log.h"

#include <stdlib.h>
#include <string.h>

// Adding links a new entry at the head of one global list, and lookup walks that list comparing
// whole, case-sensitive names. Entries are never removed.
struct alias_entry {
    alias_entry *next;
    const char *name;   // pooled
    const char *target; // pooled
};

static alias_entry *g_aliases = nullptr;

static alias_entry *alias_find(const char *name)
{
    for (alias_entry *a = g_aliases; a; a = a->next)
        if (!strcmp(a->name, name))
            return a;
    return nullptr;
}

const char *wenk_alias_lookup(const char *name)
{
    alias_entry *a = alias_find(name);
    // Only one step is followed: with a to b and b to c, looking up a gives b. A name without an
    // alias comes back as the same pointer.
    return a ? a->target : name;
}

int wenk_alias_add(const char *name, const char *target)
{
    if (alias_find(name)) {
        wenk_log("Second alias for '%s' ('%s') ignored\n", name, target);
        return 0;
    }
    alias_entry *a = (alias_entry *)malloc(sizeof *a);
    const char *n = wenk_intern(name);
    const char *t = wenk_intern(target);
    if (!a || !n || !t) {
        // Only the entry is freed, as interned strings belong to the pool; free accepts null.
        free(a);
        wenk_log("Can't alias %s to %s -- out of memory\n", name, target);
        return 0;
    }
    a->name = n;
    a->target = t;
    a->next = g_aliases;
    g_aliases = a;
    return 1;
}
