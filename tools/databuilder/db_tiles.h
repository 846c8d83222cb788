// The ground tile types every track shares: dirt and grass, one alternate
// look of each, and the fourteen dirt-to-grass transitions, one per corner
// mask. Their order is the order of "tileinfo" and so the tile map's values.
//
// A transition "dirt-grass-MMMM.png" shows grass at the corners whose mask
// bit is set; the four mask digits are, first to last, the corners (low x,
// low z) = 8, (high x, low z) = 4, (low x, high z) = 2, (high x, high z) = 1.
// Image columns run along x and rows along z.
#pragma once

#include "tools/databuilder/db.h"

enum {
    DB_TILE_DIRT = 0,
    DB_TILE_GRASS = 1,
    DB_TILE_DIRT_ALT = 2,
    DB_TILE_GRASS_ALT = 3,
    DB_TILE_FIRST_TRANSITION = 4, // + mask - 1 for masks 1..14
    DB_TILE_COUNT = 18,
};
enum { DB_TILE_SIZE = 128 }; // tile texture side in pixels

// File name (without "@") of tile type i.
void db_tile_name(int i, char *out, int size);
// Tile type for a cell whose corners show grass by mask (0..15); variant
// picks between the plain look and its alternate.
int db_tile_for_mask(int mask, int variant);
