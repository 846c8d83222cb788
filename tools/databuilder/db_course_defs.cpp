// The built-in tracks. "rabbithill" is the default track: a loop of a little
// over half a mile with a wide start straight for a 40-rider gate, berms,
// three tabletops, a double, a rhythm section, whoops and rollers. Every
// feature stands apart from the next, with room to land and settle, and
// the bumps are low enough for a rider who rolls them instead of jumping.
// "tinytrack" is a small field with a short loop for tests. Each course lies
// well inside its world, the hills along the border closing it in.
#include "tools/databuilder/db_course.h"

// The loop closes with a hairpin onto the start straight, rounded as a half
// circle 52 ft in radius: a sharper apex stalls the pack single file, and the
// riders it slows leave it pointing off the course.
static const db_point rabbit_loop[] = {
    {717, 942},  {830, 938},  {901, 920},  {934, 874},  {942, 822},   {942, 702},  {927, 642},
    {882, 620},  {837, 642},  {830, 702},  {830, 814},  {807, 860},   {762, 878},  {702, 871},
    {642, 848},  {616, 800},  {612, 642},  {627, 567},  {687, 522},   {867, 507},  {1017, 507},
    {1084, 537}, {1107, 612}, {1107, 867}, {1092, 987}, {1032, 1032}, {867, 1043}, {687, 1051},
    {632, 1050}, {595, 1035}, {580, 998},  {595, 961},  {640, 947},
};
static const db_point rabbit_spur[] = {
    {432, 946}, {507, 946}, {582, 945}, {657, 944}, {717, 942},
};
static const db_feature rabbit_features[] = {
    {DB_PATH_LOOP, DB_TABLETOP, 300, 110, 6, 0},  // up the first hill
    {DB_PATH_LOOP, DB_TABLETOP, 650, 105, 5, 0},  // after the hairpin: no gap for a slow pack
    {DB_PATH_LOOP, DB_BUMPS, 1050, 160, 2.5f, 5}, // rhythm section
    {DB_PATH_LOOP, DB_BUMPS, 1400, 170, 1, 10},   // whoops
    {DB_PATH_LOOP, DB_DOUBLE, 1985, 150, 6, 0},   // a long landing
    {DB_PATH_LOOP, DB_TABLETOP, 2340, 140, 8, 0}, // the big one
    {DB_PATH_LOOP, DB_BUMPS, 2510, 90, 2, 3},     // rollers
};
// The first tabletop lands just before the bend into the far hairpin, where
// the field arrives bunched on the first lap: the track widens there, so a
// rider still settling from the landing has room beside the others.
static const db_width rabbit_loop_width[] = {
    {0, 15}, {400, 15}, {440, 21}, {590, 21}, {630, 15},
};
// The start straight stays as wide as the gate for the first 100 ft, where the
// field rides off side by side, and narrows gradually, still twice the loop's
// width at the second gate 200 ft from the row, to the loop's width where it
// joins it: narrowed by the second gate, the field queues there in a few
// lanes. The start places stand 4 ft apart: closer, neighbours touch
// handlebars as they launch.
static const db_width rabbit_spur_width[] = {{0, 85}, {100, 85}, {190, 48}, {245, 28}, {285, 15}};

static const db_point tiny_loop[] = {
    {340, 310}, {480, 310}, {520, 350}, {520, 430}, {480, 470}, {340, 470}, {300, 430}, {300, 350},
};
static const db_point tiny_spur[] = {{260, 315}, {300, 312}, {340, 310}};
static const db_feature tiny_features[] = {
    {DB_PATH_LOOP, DB_TABLETOP, 380, 50, 4, 0}, // on the far straight, clear of the corners
};
static const db_width tiny_loop_width[] = {{0, 12}};
static const db_width tiny_spur_width[] = {{0, 20}, {20, 20}, {70, 12}};

static const db_course_def db_defs[] = {
    {"rabbithill",
     "Rabbit Hill",
     "A rolling half-mile loop: a wide start, berms, a tabletop, a double,\n"
     "a rhythm section and whoops.\n",
     8,
     3.0f,
     40,
     5,
     320,
     290,
     rabbit_loop,
     (int)(sizeof rabbit_loop / sizeof *rabbit_loop),
     rabbit_spur,
     (int)(sizeof rabbit_spur / sizeof *rabbit_spur),
     rabbit_features,
     (int)(sizeof rabbit_features / sizeof *rabbit_features),
     rabbit_loop_width,
     (int)(sizeof rabbit_loop_width / sizeof *rabbit_loop_width),
     rabbit_spur_width,
     (int)(sizeof rabbit_spur_width / sizeof *rabbit_spur_width),
     40,
     4.0f,
     100,
     {0.45f, 0.8f, 0.35f}},
    {"tinytrack",
     "Tiny Track",
     "A small test loop with one jump.\n",
     7,
     3.0f,
     20,
     1,
     250,
     170,
     tiny_loop,
     (int)(sizeof tiny_loop / sizeof *tiny_loop),
     tiny_spur,
     (int)(sizeof tiny_spur / sizeof *tiny_spur),
     tiny_features,
     1,
     tiny_loop_width,
     1,
     tiny_spur_width,
     3,
     8,
     3.2f,
     100,
     {0.3f, 0.9f, 0.3f}},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
};

const db_course_def *db_course_defs(void) { return db_defs; }
