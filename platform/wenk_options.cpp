// Library options from WENK_OPTIONS: "[name:value]" items found by plain
// substring search, the first occurrence counting.
#include "platform/wenk_log.h"
#include "platform/wenk_private.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

struct option_state {
    const char *text; // WENK_OPTIONS as read on the first query, "" when unset
    int read;
};

static const char k_no_options[] = ""; // never freed: the text when unset
static option_state g_options = {k_no_options, 0};
static int g_options_generation = 1;

// Forgets the option text so that the next query reads WENK_OPTIONS again.
void wenk_options_reset(void)
{
    if (g_options.text != k_no_options)
        free((void *)g_options.text);
    g_options.text = k_no_options;
    g_options.read = 0;
    g_options_generation++;
}

int wenk_options_generation(void) { return g_options_generation; }

// The value text right after "[name:", or null when the option is absent.
static const char *option_find(const char *name)
{
    if (!g_options.read) {
        const char *env = getenv("WENK_OPTIONS");
        g_options.text = env ? strdup(env) : k_no_options;
        if (!g_options.text)
            g_options.text = k_no_options;
        g_options.read = 1;
    }
    char key[WENK_OPTION_NAME_MAX + 3];
    size_t n = strnlen(name, WENK_OPTION_NAME_MAX);
    key[0] = '[';
    memcpy(key + 1, name, n);
    key[n + 1] = ':';
    key[n + 2] = 0;
    const char *at = strstr(g_options.text, key);
    return at ? at + n + 2 : nullptr;
}

int wenk_option_bool(const char *name, int def)
{
    const char *v = option_find(name);
    if (!v)
        return def;
    if (!strncmp(v, "yes]", 4) || !strncmp(v, "on]", 3))
        return 1;
    if (!strncmp(v, "no]", 3) || !strncmp(v, "off]", 4))
        return 0;
    wenk_log("unrecognized setting for %s\n", name);
    return def;
}

int wenk_option_int(const char *name, int def)
{
    const char *v = option_find(name);
    if (!v)
        return def;
    char *end = nullptr;
    long x = strtol(v, &end, 10);
    if (end == v) {
        wenk_log("unrecognized setting for %s\n", name);
        return def;
    }
    if (x > INT_MAX)
        return INT_MAX;
    if (x < INT_MIN)
        return INT_MIN;
    return (int)x;
}
