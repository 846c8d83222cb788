// Shading changes and ground deformation.
//
// Shading is stored at half intensity (byte b = light 2b / 255). The paint
// of a sample is the signed per-channel difference between its stored
// shading and its computed lighting (terrain_shade_vertex); it is never kept
// separately, so relighting "keeping the paint" means recording the
// difference first and adding it back to the new lighting.
//
// Changes tell the ground compositor which ground textures to rebuild: in the
// software compositor directly (block dirty bits, ring dirty stamps = the
// frame counter at which a ring texture first became dirty); in the GL
// compositors through the low-detail shading textures, whose refresh passes
// the change on.
#pragma once

#include "terrain/terrain.h"

// The paint digging moves the ground toward.
extern const int terrain_dirt_tint[3]; // (-32, -64, -64)

// --- shading -----------------------------------------------------------------

// Relights every sample of the inclusive rectangle (clamped to the grid)
// without paint, then flags the ground over it. Nothing on an empty terrain.
void terrain_reshade_rect(terrain *t, int x0, int z0, int x1, int z1);

// Moves the paint of sample (x, z) (clamped) toward target by the fraction
// amount, dithered so that small amounts accumulate without banding; amount
// 1 with an integral target restores lighting + target exactly.
void terrain_shade_paint(terrain *t, int x, int z, float amount, const int target[3]);

// Raises (amount > 0) or lowers the ground around world (x, z) by amount
// times a smooth weight over the 4 x 4 nearest samples, keeps the paint of
// the samples around and tints toward the dirt paint. With the terrain's
// deformation lock on the heights stay; the tint still applies. Flags no
// ground texture (digging is too frequent for that). Matches the roost
// particles' deform hook.
void terrain_deform(terrain *t, float x, float z, float amount);

// --- ground texture flags ------------------------------------------------------

// Flags the ground textures over the inclusive sample rectangle: software
// compositor directly, GL compositors through the low-detail textures.
void ground_set_dirty_rect(terrain *t, int x0, int z0, int x1, int z1);

// Flags block textures and stamps ring textures of the current windows over
// the inclusive grid-cell rectangle, in every compositor mode.
void ground_flag_cells(terrain *t, int x0, int z0, int x1, int z1);

// GL compositors: rebuilds up to limit dirty low-detail textures (0 = all),
// passing each change on to block and ring textures. Nothing in mode 1.
void ground_refresh_low_detail(terrain *t, int limit);

// Start (xs, zs) of the 4 x 4 ring window of level r for the stored camera
// cell, in ring textures of 2^r tile cells.
void ground_ring_window(const terrain *t, int r, int cell_x, int cell_z, int out[2]);
