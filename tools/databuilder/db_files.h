// The generator functions of the file table (db_files.cpp). Each appends one
// file's bytes to out and returns 1, or 0 on failure; arg is the row's
// argument (a track number for track files).
#pragma once

#include "tools/databuilder/db.h"

int db_make_desc(db_buf *out, int track);
int db_make_terrain_hf(db_buf *out, int track);
int db_make_terrain_png(db_buf *out, int track);
int db_make_map_png(db_buf *out, int track);
int db_make_data_version(db_buf *out, int arg);
int db_make_tileinfo(db_buf *out, int arg);
int db_make_tile_png(db_buf *out, int tile);
int db_make_tilemap(db_buf *out, int track);
int db_make_shading_ppm(db_buf *out, int track);
int db_make_shadows_pgm(db_buf *out, int track);
int db_make_decals(db_buf *out, int track);
int db_make_timing_gates(db_buf *out, int track);
int db_make_statues(db_buf *out, int track);
int db_make_billboards(db_buf *out, int track);
int db_make_flaggers(db_buf *out, int track);
int db_make_lighting(db_buf *out, int track);
