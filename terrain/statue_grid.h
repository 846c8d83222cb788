// Statue grid: narrows a rider's collision search to the statues near him.
//
// 8 x 8 buckets cover the middle three quarters of the terrain (world S/8 to
// 7S/8 on both axes, S = the world size); places outside fall into the
// border buckets. Each bucket lists, ascending, the indices of the statues
// with a collision shape whose bounding circle touches it; bucket (column
// cx, row cz) is number cz * 8 + cx. A query over several buckets merges
// their lists through two scratch lists, so no allocation happens once they
// have grown. The shapes are the simulation's: their bound radius comes
// through the track's hooks (terrain/track.h).
#pragma once

#include "base/util_array.h"

struct shape;

enum {
    STATUE_GRID_SIDE = 8,
    STATUE_GRID_BUCKETS = 64,
};

// --- lifetime ---
// Creates the buckets and scratch lists (empty), freeing any held before;
// 1, or 0 when out of memory.
int statue_grid_init(void);
// Frees every list.
void statue_grid_free(void);

// --- filling ---
// Enters statue i of current_track into every bucket its bounding circle
// touches; a statue without a shape (or an unknown index) enters none.
void statue_grid_insert(int i);
// Empties every bucket and inserts every statue again, in index order.
void statue_grid_rebuild(void);

// --- queries ---
// Grid coordinate (0..7) of a world coordinate; a value that is not a
// number falls into bucket 0.
int statue_grid_coord(float v);
// Ascending statue indices of the buckets covering the square of half side
// reach around (x, z); *count gets their number. Valid until the next query.
const int *statue_grid_query(float x, float z, float reach, int *count);
// Bucket b's list (tests); null out of range.
const growable_array *statue_grid_bucket(int b);
