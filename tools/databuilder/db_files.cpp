// The table of every file the builder makes. Adding a file is adding a row
// and its generator function.
#include "tools/databuilder/db_files.h"

#include "tools/databuilder/db_bike.h"
#include "tools/databuilder/db_engine_sound.h"
#include "tools/databuilder/db_tiles.h"

// Lists every output file as a row of path, storage kind, generator function and one integer
// argument, and hands the whole list to the caller. Nothing is generated here: the rows only pair
// a path with a function, and the integer lets one function serve many files, so its encoding has
// to agree with what that function decodes. Macros expand the repeated groups (a track folder, a
// bike, a model at four detail levels) into plain rows at compile time. The two track numbers
// match the row order of db_defs in db_course_defs.cpp, rabbithill first and tinytrack second, so
// the two lists have to be reordered together.
enum { RABBITHILL = 0, TINYTRACK = 1 };

// Expands to the fourteen rows of one track folder, all carrying the same track number t. The
// folder has to be a string literal, because the path is formed by joining adjacent literals:
// "rabbithill" "/desc" becomes "rabbithill/desc", and a variable would not compile. The last row
// ends without a comma, so each use in the table supplies its own, as an ordinary row does. These
// rows are DB_PLAIN, while the rows written outside this macro are DB_ARCHIVE. A file added here
// appears in every track folder, so its generator has to cope with each track number in use.
#define DB_TRACK_FILES(folder, t)                                    \
    {folder "/desc", DB_PLAIN, db_make_desc, t},                     \
        {folder "/terrain.hf", DB_PLAIN, db_make_terrain_hf, t},     \
        {folder "/terrain.png", DB_PLAIN, db_make_terrain_png, t},   \
        {folder "/map.png", DB_PLAIN, db_make_map_png, t},           \
        {folder "/tileinfo", DB_PLAIN, db_make_tileinfo, t},         \
        {folder "/tilemap", DB_PLAIN, db_make_tilemap, t},           \
        {folder "/shadingx2.ppm", DB_PLAIN, db_make_shading_ppm, t}, \
        {folder "/shadows.pgm", DB_PLAIN, db_make_shadows_pgm, t},   \
        {folder "/decals", DB_PLAIN, db_make_decals, t},             \
        {folder "/timing_gates", DB_PLAIN, db_make_timing_gates, t}, \
        {folder "/statues", DB_PLAIN, db_make_statues, t},           \
        {folder "/billboards", DB_PLAIN, db_make_billboards, t},     \
        {folder "/flaggers", DB_PLAIN, db_make_flaggers, t},         \
    {                                                                \
        folder "/lighting", DB_PLAIN, db_make_lighting, t            \
    }

// Tile textures by tile type, in the order of db_tile_name.
#define DB_TILE(name, i)                      \
    {                                         \
        name, DB_ARCHIVE, db_make_tile_png, i \
    }

// One bike part of prefix index i at its four detail levels.
#define DB_BIKE_LEVELS(p, name, i, part)                                                     \
    {p name ".rk.gz", DB_ARCHIVE, db_make_bike_part, DB_BIKE_PART_ARG(i, part, 0)},          \
        {p name "_lod4.rk.gz", DB_ARCHIVE, db_make_bike_part, DB_BIKE_PART_ARG(i, part, 1)}, \
        {p name "_lod5.rk.gz", DB_ARCHIVE, db_make_bike_part, DB_BIKE_PART_ARG(i, part, 2)}, \
    {                                                                                        \
        p name "_lod6.rk.gz", DB_ARCHIVE, db_make_bike_part, DB_BIKE_PART_ARG(i, part, 3)    \
    }

// The models of one bike prefix (i: its index in db_bike_prefix order) and
// its own texture; the plates have one level.
#define DB_BIKE(p, i)                                            \
    DB_BIKE_LEVELS(p, "_frame", i, DB_PART_FRAME),               \
        DB_BIKE_LEVELS(p, "_fork_upper", i, DB_PART_FORK_UPPER), \
        DB_BIKE_LEVELS(p, "_fork_lower", i, DB_PART_FORK_LOWER), \
        DB_BIKE_LEVELS(p, "_swingarm", i, DB_PART_SWINGARM),     \
        {p "_side_plates.rk.gz", DB_ARCHIVE, db_make_bike_part,  \
         DB_BIKE_PART_ARG(i, DB_PART_SIDE_PLATES, 0)},           \
        {p "_front_plate.rk.gz", DB_ARCHIVE, db_make_bike_part,  \
         DB_BIKE_PART_ARG(i, DB_PART_FRONT_PLATE, 0)},           \
    {                                                            \
        p ".png", DB_ARCHIVE, db_make_bike_png, i                \
    }

// A model at its four detail levels; the generator's argument is
// base + step x level.
#define DB_LEVELS_OF(name, make, base, step)                         \
    {name ".rk.gz", DB_ARCHIVE, make, base},                         \
        {name "_lod4.rk.gz", DB_ARCHIVE, make, (base) + (step)},     \
        {name "_lod5.rk.gz", DB_ARCHIVE, make, (base) + 2 * (step)}, \
    {                                                                \
        name "_lod6.rk.gz", DB_ARCHIVE, make, (base) + 3 * (step)    \
    }

// Alternate bike graphics (variant 1 white, 2 black plastics).
#define DB_BIKE_ALT(p, i, v)                                         \
    {                                                                \
        p "-alt" #v ".png", DB_ARCHIVE, db_make_bike_png, i + 32 * v \
    }

// The integers are packed by hand or by macro and must match the path beside them. Engine samples
// use stroke * 100 + row * 10 + column: 421 splits into stroke 4, row 2, column 1, hence
// fourstroke_r2_l1.raw, the same name db_make_engine_table prints into the sound table. Raising
// DB_ENGINE_ROWS or DB_ENGINE_COLUMNS therefore needs new rows here too. Alternate bike graphics
// add 32 per variant to the bike index, so crf250 variant 2 is 11 + 64 = 75; an index of 32 or
// more would collide with another bike's variant. Wheels interleave: front takes 0, 2, 4, 6 and
// rear 1, 3, 5, 7.
static const db_file db_files[] = {
    {"data-version.txt", DB_ARCHIVE, db_make_data_version, 0},
    {"springcup.series", DB_ARCHIVE, db_make_series, 0},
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
    {"tyrestack.rk.gz", DB_ARCHIVE, db_make_tyrestack_rk, 0},
    {"tyrestack.png", DB_ARCHIVE, db_make_tyrestack_png, 0},
    {"tyrestack.shp", DB_ARCHIVE, db_make_tyrestack_shp, 0},
    {"banner.rk.gz", DB_ARCHIVE, db_make_banner_rk, 0},
    {"banner.png", DB_ARCHIVE, db_make_banner_png, 0},
    {"banner.shp", DB_ARCHIVE, db_make_banner_shp, 0},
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
    // bikes: every model prefix of the bike table
    DB_BIKE("crf450", 0),
    DB_BIKE("kx450f", 1),
    DB_BIKE("rmz450", 2),
    DB_BIKE("yz450f", 3),
    DB_BIKE("450sxf", 4),
    DB_BIKE("350sxf", 5),
    DB_BIKE("250sx", 6),
    DB_BIKE("cr250", 7),
    DB_BIKE("kx250", 8),
    DB_BIKE("rm250", 9),
    DB_BIKE("yz250", 10),
    DB_BIKE("crf250", 11),
    DB_BIKE("kx250f", 12),
    DB_BIKE("rmz250", 13),
    DB_BIKE("yz250f", 14),
    DB_BIKE("cr125", 15),
    DB_BIKE("kx125", 16),
    DB_BIKE("rm125", 17),
    DB_BIKE("yz125", 18),
    DB_BIKE("125sx", 19),
    {"yz250f_se.png", DB_ARCHIVE, db_make_bike_png, DB_BIKE_PREFIXES},
    // the robots' alternate graphics
    DB_BIKE_ALT("kx125", 16, 1),
    DB_BIKE_ALT("yz125", 18, 1),
    DB_BIKE_ALT("cr125", 15, 1),
    DB_BIKE_ALT("rm125", 17, 1),
    DB_BIKE_ALT("crf250", 11, 1),
    DB_BIKE_ALT("crf250", 11, 2),
    DB_BIKE_ALT("kx250f", 12, 1),
    DB_BIKE_ALT("kx250f", 12, 2),
    DB_BIKE_ALT("yz250f", 14, 1),
    DB_BIKE_ALT("yz250f", 14, 2),
    DB_BIKE_ALT("rmz250", 13, 1),
    DB_BIKE_ALT("rmz250", 13, 2),
    // wheels (0 front, 1 rear, + 2 x the detail level) and their graphics
    DB_LEVELS_OF("front_wheel", db_make_wheel, 0, 2),
    DB_LEVELS_OF("rear_wheel", db_make_wheel, 1, 2),
    {"wheels.png", DB_ARCHIVE, db_make_wheels_png, 0},
    {"wheels-alt1.png", DB_ARCHIVE, db_make_wheels_png, 1},
    {"wheels-alt2.png", DB_ARCHIVE, db_make_wheels_png, 2},
    // the rider (body 2 x the detail level, first person 1), helmet by level
    DB_LEVELS_OF("rider_body", db_make_rider_body, 0, 2),
    {"rider_body_fp.rk.gz", DB_ARCHIVE, db_make_rider_body, 1},
    DB_LEVELS_OF("rider_head", db_make_rider_head, 0, 1),
    {"rider_plate.rk.gz", DB_ARCHIVE, db_make_rider_plate, 0},
    {"rider_body.png", DB_ARCHIVE, db_make_rider_body_png, 0},
    {"rider_body-alt1.png", DB_ARCHIVE, db_make_rider_body_png, 1},
    {"rider_body-alt2.png", DB_ARCHIVE, db_make_rider_body_png, 2},
    {"rider_body-alt3.png", DB_ARCHIVE, db_make_rider_body_png, 3},
    {"rider_head.png", DB_ARCHIVE, db_make_rider_head_png, 0},
    {"rider_head-alt1.png", DB_ARCHIVE, db_make_rider_head_png, 1},
    {"rider_head-alt2.png", DB_ARCHIVE, db_make_rider_head_png, 2},
    {"rider_head-alt3.png", DB_ARCHIVE, db_make_rider_head_png, 3},
    // collision shapes of the bike parts and the rider
    {"generic_frame.shp", DB_ARCHIVE, db_make_frame_shp, 0},
    {"generic_fork_upper.shp", DB_ARCHIVE, db_make_fork_upper_shp, 0},
    {"generic_fork_lower.shp", DB_ARCHIVE, db_make_fork_lower_shp, 0},
    {"generic_swingarm.shp", DB_ARCHIVE, db_make_swingarm_shp, 0},
    {"front_wheel.shp", DB_ARCHIVE, db_make_wheel_shp, 0},
    {"rear_wheel.shp", DB_ARCHIVE, db_make_wheel_shp, 1},
    {"generic_rider.shp", DB_ARCHIVE, db_make_rider_shp, 0},
    {"default50.braap", DB_ARCHIVE, db_make_engine_braap, 0},
    {"default125.braap", DB_ARCHIVE, db_make_engine_braap, 1},
    {"default250.braap", DB_ARCHIVE, db_make_engine_braap, 2},
    {"default250f.braap", DB_ARCHIVE, db_make_engine_braap, 3},
    {"default450f.braap", DB_ARCHIVE, db_make_engine_braap, 4},
    {"fourstroke.soundtable", DB_ARCHIVE, db_make_engine_table, 4},
    {"twostroke.soundtable", DB_ARCHIVE, db_make_engine_table, 2},
    {"fourstroke_r0_l0.raw", DB_ARCHIVE, db_make_engine_samples, 400},
    {"fourstroke_r0_l1.raw", DB_ARCHIVE, db_make_engine_samples, 401},
    {"fourstroke_r1_l0.raw", DB_ARCHIVE, db_make_engine_samples, 410},
    {"fourstroke_r1_l1.raw", DB_ARCHIVE, db_make_engine_samples, 411},
    {"fourstroke_r2_l0.raw", DB_ARCHIVE, db_make_engine_samples, 420},
    {"fourstroke_r2_l1.raw", DB_ARCHIVE, db_make_engine_samples, 421},
    {"twostroke_r0_l0.raw", DB_ARCHIVE, db_make_engine_samples, 200},
    {"twostroke_r0_l1.raw", DB_ARCHIVE, db_make_engine_samples, 201},
    {"twostroke_r1_l0.raw", DB_ARCHIVE, db_make_engine_samples, 210},
    {"twostroke_r1_l1.raw", DB_ARCHIVE, db_make_engine_samples, 211},
    {"twostroke_r2_l0.raw", DB_ARCHIVE, db_make_engine_samples, 220},
    {"twostroke_r2_l1.raw", DB_ARCHIVE, db_make_engine_samples, 221},
    {0, 0, 0, 0},
};

// Returns the first row of the static table, which lives for the whole run and is not the caller's
// to free or change. No count comes with it: a reader walks forward until the row whose fields are
// all zero, so that row has to stay last, and a row placed after it would not be reached by such a
// walk.
const db_file *db_file_table(void) { return db_files; }
