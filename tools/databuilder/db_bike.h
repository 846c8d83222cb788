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
//
// Detail levels: every bike part, wheel and rider model but the plates is
// made at four levels of one triangle budget, the full model drawn near and
// "_lod4", "_lod5" and "_lod6" files that take over from 16, 32 and 64 ft
// (the number x of "_lodx" is the log2 of the distance). Bike and rider
// together are about 3,500 triangles at full detail, and each level about
// half the one before, so that a full starting gate of forty seen from one
// of its places stays well under 100,000.
#pragma once

#include "tools/databuilder/db.h"
#include "tools/databuilder/db_model.h"

enum { DB_BIKE_PREFIXES = 20 };

enum db_bike_part {
    DB_PART_FRAME = 0,
    DB_PART_FORK_UPPER = 2,
    DB_PART_FORK_LOWER = 3,
    DB_PART_SWINGARM = 4,
    DB_PART_SIDE_PLATES = 5,
    DB_PART_FRONT_PLATE = 6,
};

// The argument of db_make_bike_part for a prefix index, part and level.
#define DB_BIKE_PART_ARG(prefix, part, level) ((((prefix)*DB_LEVELS) + (level)) * 16 + (part))

// The model prefixes in table order ("crf450", "kx450f", ...).
const char *db_bike_prefix(int i);
