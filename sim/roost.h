// Roost: the dirt a wheel throws.
//
// Every tick each rider's wheels that touch the ground emit particles from
// the roost types of the tile under them: dirt from a spinning or sliding
// tyre, or a splash from a tyre moving through a splash tile. A particle
// digs a little out of the ground where it leaves and drops it where it
// lands (scaled by the erosion factor; nothing at 0), flies under gravity
// and drag, and shows as one of the track's 2000 roost billboards, growing
// and fading each tick. The pool is fixed: 2000 particles on two intrusive
// lists (free and active); when all are active further emission in that tick
// makes nothing. Randomness comes from the race's generator (base/mt.h), so
// a seeded race repeats its roost.
#pragma once

#include <stdint.h>

#include "sim/rider.h"
#include "terrain/terrain.h"

enum { ROOST_PARTICLES = 2000 };

struct roost_particle {
    float position[3];
    float velocity[3];      // ft/s
    int billboard;          // index into the track's billboards, -1 = none
    uint8_t amount;         // dirt carried, spawn amount x 1020
    const roost_type *type; // the tile's roost record it came from
    roost_particle *next;   // free or active list
};

// Start-up values the game shell sets from the settings and command line.
struct roost_settings {
    int percentage; // "roost_density" 0..1000, default 1000
    float erosion;  // --erode, default 0 (the ground never changes)
};
extern roost_settings roost_config;

// --- lifetime ---
// Empties the active list, chains every particle into the free list in
// table order with its billboard from the loaded track, and hides those
// billboards (race set-up).
void roost_reset(void);

// --- per tick ---
// Emission from both wheels of one rider; simulated 0 for replayed riders,
// whose ground contact is probed here.
void roost_emit_rider(rider *r, int simulated);
// Emission of up to n particles per roost slot from one wheel.
void roost_emit_wheel(wheel_contact *w, int simulated, int n, float angle_limit);
// A new particle; 1, or 0 when none is free.
int roost_spawn(const float position[3], const float velocity[3], float amount,
                const roost_type *type);
// Moves every active particle one tick; those falling below the ground land.
void roost_update(void);

// --- queries ---
int roost_active_count(void);
// The active list's head (newest first); null when none.
const roost_particle *roost_active_head(void);
