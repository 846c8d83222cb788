// Control channels: the nine per-step values that drive the local rider,
// fed by the twelve control bindings through a fixed table.
//
// Each table entry names a binding (CFG_BIND_*), the channel it feeds and a
// scale; its value (0..1) follows key presses and releases or an axis
// reading. Every step the
// channels are cleared and channel c becomes the sum of scale * value over
// the entries of c, so Left and Right together cancel.
#pragma once

#include "game/rules/cfg.h"

enum {
    CONTROL_CHANNELS = 9,
    CONTROL_TABLE_ENTRIES = 12,
};

// Channels.
enum {
    CHANNEL_STEER = 0, // + left
    CHANNEL_THROTTLE,
    CHANNEL_FRONT_BRAKE,
    CHANNEL_REAR_BRAKE,
    CHANNEL_SHIFT, // + up, - down
    CHANNEL_CLUTCH,
    CHANNEL_DAB,
    CHANNEL_BACK_UP,
    CHANNEL_LEAN, // + backward, - forward
};

struct control_table_entry {
    int binding; // CFG_BIND_*, -1 in the closing entry
    int channel; // CHANNEL_*
    float scale;
    float value; // 0..1
};

// The nine channels of the current step.
struct control_channel {
    float value[CONTROL_CHANNELS];
};

// The built-in table: twelve entries and a closing one.
extern const control_table_entry control_channel_table[CONTROL_TABLE_ENTRIES + 1];

// Copies the built-in table into a working copy of 13 entries.
void control_table_copy(control_table_entry *table);
// A key event: every entry whose binding's key code equals code gets 1 on a
// press, 0 on a release; returns how many matched.
int control_table_key(control_table_entry *table, const control_binding *bindings, int code,
                      int down);
// Sums the table into the channels (cleared first).
void control_channels_sum(const control_table_entry *table, control_channel *channels);
// An axis reading raw (-32768..32767) mapped through low and high to 0..1.
float control_axis_value(int raw, float low, float high);
