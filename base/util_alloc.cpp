// Allocation that ends the program when memory runs out: the game shell's
// hook closes audio and the window, then the player is told and we exit.
#include "base/util_alloc.h"

#include <stdlib.h>
#include <string.h>

#include "base/base_hooks.h"
#include "platform/wenk.h"

void mem_die(void)
{
    if (base_hook.fatal)
        base_hook.fatal();
    wenk_message_box("Error", "Out of virtual memory");
    exit(1);
}

void *mem_alloc_or_die(size_t size)
{
    void *p = malloc(size ? size : 1);
    if (!p)
        mem_die();
    return p;
}

void *mem_realloc_or_die(void *p, size_t size)
{
    void *q = realloc(p, size ? size : 1);
    if (!q)
        mem_die();
    return q;
}

char *mem_strdup_or_die(const char *text)
{
    size_t n = strlen(text) + 1;
    char *copy = (char *)mem_alloc_or_die(n);
    memcpy(copy, text, n);
    return copy;
}
