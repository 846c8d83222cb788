// The twenty control bindings, their default keys and the parsing of a
// binding value from "@config".
#include "game/rules/cfg.h"

#include "base/util_string.h"

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

// clang-format off
#define BIND(label, key) {label, key, 0, nullptr, nullptr, 0.0f, 1.0f, {-1, -1, -1, -1}}
// clang-format on

control_binding cfg_bindings[CFG_BINDINGS] = {
    BIND("Throttle", "x"),  BIND("Front Brake", "c"),   BIND("Rear Brake", "v"),
    BIND("Left", "left"),   BIND("Right", "right"),     BIND("Clutch", "z"),
    BIND("Upshift", "up"),  BIND("Downshift", "down"),  BIND("Sit/Dab", "right ctrl"),
    BIND("Back up", "b"),   BIND("Lean Forward", "n"),  BIND("Lean Backward", "m"),
    BIND("Pause", "pause"), BIND("Step", "."),          BIND("Rewind", "\\"),
    BIND("Skip", "/"),      BIND("Previous Bike", "["), BIND("Next Bike", "]"),
    BIND("Chat", "t"),      BIND("Screenshot", "s"),
};

static const char *const binding_keys[CFG_BINDINGS] = {
    "throttle_key",     "front_brake_key",   "rear_brake_key", "left_key",    "right_key",
    "clutch_key",       "upshift_key",       "downshift_key",  "dab_key",     "back_up_key",
    "lean_forward_key", "lean_backward_key", "pause_key",      "step_key",    "rewind_key",
    "skip_key",         "prev_key",          "next_key",       "console_key", "screenshot_key",
};

const char *cfg_binding_key(int i)
{
    return i >= 0 && i < CFG_BINDINGS ? binding_keys[i] : nullptr;
}

// Reads "(low,high)" at text; 1 with *rest after the first ')', else 0.
static int parse_axis_range(const char *text, double *low, double *high, const char **rest)
{
    const char *close = strchr(text, ')');
    if (text[0] != '(' || !close)
        return 0;
    char *end = nullptr;
    *low = strtod(text + 1, &end);
    if (end == text + 1 || *end != ',')
        return 0;
    const char *second = end + 1;
    *high = strtod(second, &end);
    if (end == second)
        return 0;
    *rest = close + 1;
    return 1;
}

// An axis range that is not finite, or empty (low == high), would turn every
// reading into a division by zero or a NaN control value: refused, and the
// binding keeps what it had.
int cfg_parse_binding(control_binding *b, const char *value)
{
    while (isspace((unsigned char)*value))
        value++;
    double low = 0, high = 1;
    const char *axis_name = nullptr;
    if (parse_axis_range(value, &low, &high, &axis_name)) {
        float fl = (float)low, fh = (float)high;
        if (!isfinite(fl) || !isfinite(fh) || fl == fh)
            return 0;
    }
    b->key_name = nullptr;
    b->key_code = 0;
    b->axis_name = nullptr;
    b->axis = nullptr;
    b->axis_low = 0.0f;
    b->axis_high = 1.0f;
    if (axis_name) {
        b->axis_low = (float)low;
        b->axis_high = (float)high;
        b->axis_name = str_intern(axis_name);
        return 1;
    }
    if (strncmp(value, "(k)", 3) == 0)
        value += 3;
    b->key_name = str_intern(value);
    return 1;
}
