// Initialisers for the rows of the settings tables: a choice over a fixed
// name list and a slider, each with its screen rectangle unset until drawn.
#pragma once

// clang-format off
#define SETTING_NO_RECT {-1, -1, -1, -1}
#define SETTING_COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))
#define SETTING_CHOICE(label, names, index) {label, names, SETTING_COUNT(names), index, SETTING_NO_RECT}
#define SETTING_SLIDER(label, value, step, lo, hi) {label, value, step, lo, hi, SETTING_NO_RECT, 0, 0}
// clang-format on
