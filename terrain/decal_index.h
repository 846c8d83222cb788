// Decal index: an 8 x 8 bucket grid over the whole terrain. Bucket (column i,
// row j) is decal_grid[j * 8 + i] and lists, ascending and without
// duplicates, the indices of the decals whose bounding box overlaps it; a
// world x falls in column clamp(floor(x / W * 8), 0, 7), W the world size,
// rows likewise by z. Queries for one ground texture usually hit a single
// bucket; wider ones merge buckets into the terrain's two scratch lists.
#pragma once

#include "terrain/terrain.h"

// Empty decal table and buckets (replacing nothing: for an empty terrain or
// right after terrain_free). 1, or 0 when storage ran out.
int decal_grid_init(terrain *t);

// Half-extents of the axis-aligned bounding box of a decal.
void decal_extent(const decal *d, float *hx, float *hz);

// Flags the ground under decal i, then adds i to every bucket its bounding
// box overlaps. 1, or 0 for a bad index or no grid.
int decal_insert(terrain *t, int i);

// Flags the ground under decal i, then removes i from those buckets (the
// table row stays). 1, or 0 for a bad index or no grid.
int decal_remove(terrain *t, int i);

// Empties all buckets and inserts every decal of the table in order (after
// rows of the table were removed and the indices moved).
void decal_grid_rebuild(terrain *t);

// The decal indices, ascending and without duplicates, of the buckets
// covering the world rectangle; valid until the next query. Null when the
// terrain has no decal table.
const growable_array *decal_query_rect(terrain *t, float x0, float z0, float x1, float z1);

// Flags the ground textures under decal i for recomposition (any mode).
void decal_set_dirty(terrain *t, int i);
