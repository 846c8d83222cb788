// The bike models and their textures. Every bike row of the game's bike
// table shares one geometry (the table gives every row the same wheel
// positions, bodies and rider points); the model prefixes differ in their
// colours, graphics and exhaust (an expansion chamber for a two-stroke).
//
// Each part is modelled in the bike's own coordinates (ground at y = 0, the
// front toward -z, x to the rider's right) and written relative to the rest
// position of the body it is drawn on: frame, steering (fork upper tubes,
// clamps, bars and front fender), fork lower, swingarm, and the two wheels
// about their axles.
#pragma once

#include "tools/databuilder/db.h"

enum { DB_BIKE_PREFIXES = 20 };

enum db_bike_part {
  DB_PART_FRAME = 0,
  DB_PART_FRAME_LOD = 1,
  DB_PART_FORK_UPPER = 2,
  DB_PART_FORK_LOWER = 3,
  DB_PART_SWINGARM = 4,
  DB_PART_SIDE_PLATES = 5,
  DB_PART_FRONT_PLATE = 6,
};

// The model prefixes in table order ("crf450", "kx450f", ...).
const char *db_bike_prefix(int i);
