// Helpers shared by the terrain's own files (not for other modules).
#pragma once

#include "terrain/terrain.h"

// 1 when level count n and cell size c lie in the accepted ranges.
int terrain_size_ok(int n, float c);
// Sets n, c and the sizes that follow (side, world size, tile cell size,
// heights generation 1); allocates nothing.
void terrain_set_size(terrain *t, int n, float c);

// Side in texels of low-detail texture column (or row) tile.
int terrain_low_detail_size(const terrain *t, int tile);
// Builds low-detail texture (tx, tz) of w x h with its mip levels in the
// scratch buffer from the shading (32-sample margin, clamped at the edges).
void terrain_low_detail_image(terrain *t, int tx, int tz, int w, int h);
// The low-detail textures and their dirty bits (render modes 2 and 3 only).
void terrain_build_low_detail(terrain *t);
// Ring and block placeholders; every block dirty bit set.
void terrain_build_placeholders(terrain *t);
