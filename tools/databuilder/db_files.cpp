// The table of every file the builder makes. Adding a file is adding a row
// and its generator function.
#include "tools/databuilder/db_files.h"

#include "tools/databuilder/db_tiles.h"

enum { RABBITHILL = 0, TINYTRACK = 1 };

#define DB_TRACK_FILES(folder, t)                        \
  {folder "/desc", DB_PLAIN, db_make_desc, t},           \
  {folder "/terrain.hf", DB_PLAIN, db_make_terrain_hf, t}, \
  {folder "/terrain.png", DB_PLAIN, db_make_terrain_png, t}, \
  {folder "/map.png", DB_PLAIN, db_make_map_png, t},          \
  {folder "/tileinfo", DB_PLAIN, db_make_tileinfo, t},        \
  {folder "/tilemap", DB_PLAIN, db_make_tilemap, t},          \
  {folder "/shadingx2.ppm", DB_PLAIN, db_make_shading_ppm, t}, \
  {folder "/shadows.pgm", DB_PLAIN, db_make_shadows_pgm, t},  \
  {folder "/decals", DB_PLAIN, db_make_decals, t},            \
  {folder "/timing_gates", DB_PLAIN, db_make_timing_gates, t}, \
  {folder "/statues", DB_PLAIN, db_make_statues, t},          \
  {folder "/billboards", DB_PLAIN, db_make_billboards, t},    \
  {folder "/flaggers", DB_PLAIN, db_make_flaggers, t},        \
  {folder "/lighting", DB_PLAIN, db_make_lighting, t}

// Tile textures by tile type, in the order of db_tile_name.
#define DB_TILE(name, i) {name, DB_ARCHIVE, db_make_tile_png, i}

static const db_file db_files[] = {
    {"data-version.txt", DB_ARCHIVE, db_make_data_version, 0},
    DB_TRACK_FILES("rabbithill", RABBITHILL),
    DB_TRACK_FILES("tinytrack", TINYTRACK),
    DB_TILE("dirt.png", 0),
    DB_TILE("grass.png", 1),
    DB_TILE("dirt-alt1.png", 2),
    DB_TILE("grass-alt1.png", 3),
    DB_TILE("dirt-grass-0001.png", 4),
    DB_TILE("dirt-grass-0010.png", 5),
    DB_TILE("dirt-grass-0011.png", 6),
    DB_TILE("dirt-grass-0100.png", 7),
    DB_TILE("dirt-grass-0101.png", 8),
    DB_TILE("dirt-grass-0110.png", 9),
    DB_TILE("dirt-grass-0111.png", 10),
    DB_TILE("dirt-grass-1000.png", 11),
    DB_TILE("dirt-grass-1001.png", 12),
    DB_TILE("dirt-grass-1010.png", 13),
    DB_TILE("dirt-grass-1011.png", 14),
    DB_TILE("dirt-grass-1100.png", 15),
    DB_TILE("dirt-grass-1101.png", 16),
    DB_TILE("dirt-grass-1110.png", 17),
    {0, 0, 0, 0},
};

const db_file *db_file_table(void) { return db_files; }
