// The option matcher: one argument at a time, flags and options with values.
#include "game/shell/shell_options.h"

#include <string.h>

void opt_cursor_init(opt_cursor *c, int argc, char **argv)
{
    c->remaining = argc > 0 ? argc - 1 : 0;
    c->next = argv + 1;
    c->ended = 0;
}

static void opt_consume(opt_cursor *c)
{
    c->remaining--;
    c->next++;
}

int opt_match(opt_cursor *c, const char *name, const char **value)
{
    if (c->remaining <= 0 || c->ended)
        return 0;
    const char *arg = c->next[0];
    if (!value) {
        if (strcmp(arg, name) != 0)
            return 0;
        opt_consume(c);
        return 1;
    }
    // Only value options look for "--", but every pass tries some, so the
    // options always end in the pass that meets it.
    if (strcmp(arg, "--") == 0) {
        opt_consume(c);
        c->ended = 1;
        return 0;
    }
    if (strcmp(arg, name) == 0) {
        opt_consume(c);
        *value = 0;
        if (c->remaining > 0) {
            *value = c->next[0];
            opt_consume(c);
        }
        return 1;
    }
    size_t n = strlen(name);
    if (strncmp(arg, name, n) == 0 && arg[n] == '=') {
        *value = arg + n + 1;
        opt_consume(c);
        return 1;
    }
    return 0;
}
