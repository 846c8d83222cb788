// How the nine control channels drive the local rider each fixed step.
//
// Steer, brakes, throttle, back up and lean pass straight through (steer
// negated with reverse steering). Dab passes through, or with sticky dab a
// rising edge through 0.5 toggles it. The clutch follows its channel at
// once when being pulled in, but lets out no faster than 4 per second.
// Shift is +1 above 0.5, -1 below -0.5 (the rider shifts on the edge).
#pragma once

#include "game/rules/control_channels.h"

struct rider;

struct loop_drive {
    float last_dab; // the dab channel of the previous step
    int dab_latch;  // sticky dab state
};

// Applies the channels to r; reverse_steering and sticky_dab are the
// player's settings.
void loop_drive_rider(rider *r, const control_channel *ch, loop_drive *d, int reverse_steering,
                      int sticky_dab);
