// The table of every file the builder makes. Adding a file is adding a row
// and its generator function.
#include "tools/databuilder/db_files.h"

enum { RABBITHILL = 0, TINYTRACK = 1 };

#define DB_TRACK_FILES(folder, t)                        \
  {folder "/desc", DB_PLAIN, db_make_desc, t},           \
  {folder "/terrain.hf", DB_PLAIN, db_make_terrain_hf, t}, \
  {folder "/terrain.png", DB_PLAIN, db_make_terrain_png, t}, \
  {folder "/map.png", DB_PLAIN, db_make_map_png, t}

static const db_file db_files[] = {
    {"data-version.txt", DB_ARCHIVE, db_make_data_version, 0},
    DB_TRACK_FILES("rabbithill", RABBITHILL),
    DB_TRACK_FILES("tinytrack", TINYTRACK),
    {0, 0, 0, 0},
};

const db_file *db_file_table(void) { return db_files; }
