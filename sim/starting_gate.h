// The starting gate: when it drops, its bars and the false start.
//
// Three things are called gates in a race; this file holds one of them.
// A start gate (`start_gate` of the track) is a rider's place on the line,
// numbered like the rider slots. The starting gate is the barrier in front
// of those places: on every start gate whose track gives it a gate statue,
// a bar stands up until the drop tick and falls in 1/8 s after it. Timing
// gates (`checkpoint`) are the course's, counted by the race timing. The
// drop tick is the race's clock of the start: drawn 13 to 15 s in by race
// set-up, or given by a demo or the race server. Connected, the local rider
// who rolls 3 ft or more from his place before the drop is held, both brakes
// on, until 15 s after it.
#pragma once

#include "terrain/track_slots.h"

struct rider;
struct statue;

enum {
    STARTING_GATE_FALSE_START_TICKS = 1920, // the false start's 15 s after the drop
};

struct starting_gate_state {
    int false_start_hold;         // ticks the local rider is still held, 0 = none
    float start_position[3];      // the local rider's place when set up
    int gate_statue[TRACK_SLOTS]; // by start gate: the bar's statue, -1 none
    float bar_state[TRACK_SLOTS]; // by start gate: 1 up .. 0 down
};
// Written only by the calls below.
extern starting_gate_state starting_gate;

// --- race set-up ---
// The drop tick (ticks of 1/128 s) of the race now set up.
void starting_gate_set_drop(int tick);
// Draws the drop 13 to 15 s in from the race's random numbers and sets it.
void starting_gate_draw_drop(void);
// Every bar up over its gate statue of the loaded track; no false start held.
void starting_gate_reset(void);
// The local rider's place on his start gate, from which a false start counts.
void starting_gate_place_local(const float position[3]);

// --- the world tick ---
// Connected, the local rider r at tick: held while a penalty runs, else
// penalised ("15 second false start penalty") when he has left his place
// before the drop.
void starting_gate_false_start(rider *r, int tick);
// The bars after the drop fall in 1/8 s; each gate statue takes its bar's
// orientation.
void starting_gate_bars(int tick);

// --- queries ---
// The rotation (row-major 3 x 3) of a gate statue with its bar at state bar
// (1 up, 0 down): the ground's orientation at the statue turned about the
// statue's x axis by bar times 3/16 of a half turn.
void starting_gate_bar_orientation(const statue *s, float bar, float out[9]);
