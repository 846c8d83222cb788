// Rider slots and start gates are one numbering: the rider of slot n starts
// from start gate n. Numbers run 0..159, and 160 means none (no slot, no
// gate, or the warm-up of a rider who is not in the race) wherever one is
// stored. Every table per rider slot has TRACK_SLOTS entries.
#pragma once

enum {
    TRACK_SLOTS = 160,
    TRACK_NO_SLOT = 160,
};

// What race set-up puts on a start gate: the race menus, a demo's line-up
// and the race server (own rider human, the others network) all speak it.
enum gate_kind {
    GATE_EMPTY = 0,
    GATE_HUMAN = 1,     // only the first one stays human
    GATE_ROBOT = 2,     // the next robot of the line-up
    GATE_ROBOT_125 = 3, // a robot whose bike name contains "125"
    GATE_ROBOT_250 = 4, // a robot whose bike name contains "250"
    GATE_NETWORK = 5,
    GATE_ROBOT_NUMBER = 1000, // + n: the roster robot whose number text is n
};
