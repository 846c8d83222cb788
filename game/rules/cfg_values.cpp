// Setting values from text: choice by name, slider from a number, text
// field copy. The menus' drawing and key handling build on these.
#include "game/rules/cfg.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

int widget_choice_set_by_name(setting_choice *c, const char *name)
{
    for (int i = 0; i < c->count; i++)
        if (c->names[i] && strcmp(c->names[i], name) == 0) {
            c->index = i;
            return 1;
        }
    return 0;
}

// A number that overflows or spells "inf" or "nan" is refused: a slider
// holding one would poison every value derived from it.
int widget_slider_set_from_text(setting_slider *s, const char *text)
{
    char *end = nullptr;
    double v = strtod(text, &end);
    if (end == text || !isfinite(v))
        return 0;
    if (v < s->minimum)
        v = s->minimum;
    if (v > s->maximum)
        v = s->maximum;
    s->value = v;
    return 1;
}

void widget_textfield_set(setting_text *f, const char *text)
{
    size_t n = strlen(text);
    if (n > (size_t)f->capacity)
        n = (size_t)f->capacity;
    memcpy(f->buffer, text, n);
    memset(f->buffer + n, 0, (size_t)f->capacity + 1 - n);
}

const char *cfg_choice_name(const setting_choice *c)
{
    if (c->index < 0 || c->index >= c->count || !c->names[c->index])
        return "";
    return c->names[c->index];
}

const char *cfg_text(const setting_text *f) { return f->buffer; }
