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
    // track scenery
    {"haybale.rk.gz", DB_ARCHIVE, db_make_haybale_rk, 0},
    {"haybale.png", DB_ARCHIVE, db_make_haybale_png, 0},
    {"haybale.shp", DB_ARCHIVE, db_make_haybale_shp, 0},
    {"startgate.rk.gz", DB_ARCHIVE, db_make_startgate_rk, 0},
    {"startgate.ppm.gz", DB_ARCHIVE, db_make_startgate_ppm, 0},
    {"startgate.shp", DB_ARCHIVE, db_make_startgate_shp, 0},
    {"roost.png", DB_ARCHIVE, db_make_roost_png, 0},
    {"decal-finish.png", DB_ARCHIVE, db_make_decal_finish_png, 0},
    {"decal-ruts.png", DB_ARCHIVE, db_make_decal_ruts_png, 0},
    {"flare-glow.png", DB_ARCHIVE, db_make_flare_glow_png, 0},
    {"flare-disc.png", DB_ARCHIVE, db_make_flare_disc_png, 0},
    {"flare-ring.png", DB_ARCHIVE, db_make_flare_ring_png, 0},
    {"tree1.png", DB_ARCHIVE, db_make_tree1_png, 0},
    {"tree2.png", DB_ARCHIVE, db_make_tree2_png, 0},
    {"bush1.png", DB_ARCHIVE, db_make_bush1_png, 0},
    // flagger poses, in the order of the pose table
    {"flagger-board-up.png", DB_ARCHIVE, db_make_flagger_png, 0},
    {"flagger-board-turn.png", DB_ARCHIVE, db_make_flagger_png, 1},
    {"flagger-board-down.png", DB_ARCHIVE, db_make_flagger_png, 2},
    {"flagger-walk.png", DB_ARCHIVE, db_make_flagger_png, 3},
    {"flagger-stand.png", DB_ARCHIVE, db_make_flagger_png, 4},
    {"flagger-crossed.png", DB_ARCHIVE, db_make_flagger_png, 5},
    {"flagger-white.png", DB_ARCHIVE, db_make_flagger_png, 6},
    {"flagger-checkered.png", DB_ARCHIVE, db_make_flagger_png, 7},
    {"flagger-yellow.png", DB_ARCHIVE, db_make_flagger_png, 8},
    // sky faces north, east, south, west, up, and the environment map
    {"sky-n.ppm.gz", DB_ARCHIVE, db_make_sky_face, 0},
    {"sky-e.ppm.gz", DB_ARCHIVE, db_make_sky_face, 1},
    {"sky-s.ppm.gz", DB_ARCHIVE, db_make_sky_face, 2},
    {"sky-w.ppm.gz", DB_ARCHIVE, db_make_sky_face, 3},
    {"sky-u.ppm.gz", DB_ARCHIVE, db_make_sky_face, 4},
    {"sky-env.ppm.gz", DB_ARCHIVE, db_make_sky_env, 0},
    // fonts, HUD and title
    {"font.png", DB_ARCHIVE, db_make_font_png, 0},
    {"numbers.png", DB_ARCHIVE, db_make_numbers_png, 0},
    {"numbers-condensed.png", DB_ARCHIVE, db_make_numbers_png, 1},
    {"tach.png", DB_ARCHIVE, db_make_tach_png, 0},
    {"shifter.png", DB_ARCHIVE, db_make_shifter_png, 0},
    {"pitboard.png", DB_ARCHIVE, db_make_pitboard_png, 0},
    {"title.ppm.gz", DB_ARCHIVE, db_make_title_ppm, 0},
    {0, 0, 0, 0},
};

const db_file *db_file_table(void) { return db_files; }
