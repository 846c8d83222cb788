// Rider slots and start gates are one numbering: the rider of slot n starts
// from start gate n. Numbers run 0..159, and 160 means none (no slot, no
// gate, or the warm-up of a rider who is not in the race) wherever one is
// stored. Every table per rider slot has TRACK_SLOTS entries.
#pragma once

enum {
    TRACK_SLOTS = 160,
    TRACK_NO_SLOT = 160,
};
