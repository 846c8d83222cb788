// The control-channel table and how keys and axes feed the channels.
#include "game/rules/control_channels.h"

#include <string.h>

// Turns key events into channel values through a table of scaled entries, and maps raw axis
// readings to the same 0..1 range. Key events and sums work on a caller's table, usually a copy of
// this constant one. Values persist there between sums, so a held key keeps counting until its
// release.
const control_table_entry control_channel_table[CONTROL_TABLE_ENTRIES + 1] = {
    {CFG_BIND_LEFT, CHANNEL_STEER, +1, 0},
    {CFG_BIND_RIGHT, CHANNEL_STEER, -1, 0},
    {CFG_BIND_THROTTLE, CHANNEL_THROTTLE, +1, 0},
    {CFG_BIND_FRONT_BRAKE, CHANNEL_FRONT_BRAKE, +1, 0},
    {CFG_BIND_REAR_BRAKE, CHANNEL_REAR_BRAKE, +1, 0},
    {CFG_BIND_UPSHIFT, CHANNEL_SHIFT, +1, 0},
    {CFG_BIND_DOWNSHIFT, CHANNEL_SHIFT, -1, 0},
    {CFG_BIND_CLUTCH, CHANNEL_CLUTCH, +1, 0},
    {CFG_BIND_DAB, CHANNEL_DAB, +1, 0},
    {CFG_BIND_BACK_UP, CHANNEL_BACK_UP, +1, 0},
    {CFG_BIND_LEAN_FORWARD, CHANNEL_LEAN, -1, 0},
    {CFG_BIND_LEAN_BACKWARD, CHANNEL_LEAN, +1, 0},
    {-1, 0, 0, 0},
};

void control_table_copy(control_table_entry *table)
{
    memcpy(table, control_channel_table, sizeof control_channel_table);
}

int control_table_key(control_table_entry *table, const control_binding *bindings, int code,
                      int down)
{
    int n = 0;
    // The closing entry's -1 ends the loop before it can index bindings. There is no early exit,
    // so one key bound to two actions drives both.
    for (control_table_entry *e = table; e->binding >= 0; e++)
        if (bindings[e->binding].key_code == code) {
            e->value = down ? 1.0f : 0.0f;
            n++;
        }
    return n;
}

void control_channels_sum(const control_table_entry *table, control_channel *channels)
{
    for (int c = 0; c < CONTROL_CHANNELS; c++)
        channels->value[c] = 0;
    for (const control_table_entry *e = table; e->binding >= 0; e++)
        channels->value[e->channel] += e->scale * e->value;
}

float control_axis_value(int raw, float low, float high)
{
    // low and high must differ. With low 0.2 and high 1.0, raw 16384 is 0.5 and gives 0.375; a low
    // above high reverses the axis.
    float v = ((float)raw / 32768.0f - low) / (high - low);
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
