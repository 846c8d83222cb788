// The generator functions of the file table (db_files.cpp). Each appends one
// file's bytes to out and returns 1, or 0 on failure; arg is the row's
// argument (a track number for track files).
#pragma once

#include "tools/databuilder/db.h"

// The starting gate turns about an axis this high above the ground (ft):
// the start rows' height, which the game takes as the gate's.
static const float DB_GATE_HINGE_HEIGHT = 1.6f;

// The generators share one signature, a buffer and an int, so rows of the file table can call them
// alike. Those with no use for the number, such as db_make_data_version, leave the parameter
// unnamed and ignore it.
int db_make_desc(db_buf *out, int track);
int db_make_terrain_hf(db_buf *out, int track);
int db_make_terrain_png(db_buf *out, int track);
int db_make_map_png(db_buf *out, int track);
// Appends a single line of text and returns 1 whatever arg is.
int db_make_data_version(db_buf *out, int arg);
int db_make_series(db_buf *out, int arg);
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
int db_make_haybale_rk(db_buf *out, int arg);
int db_make_haybale_png(db_buf *out, int arg);
int db_make_haybale_shp(db_buf *out, int arg);
int db_make_startgate_rk(db_buf *out, int arg);
int db_make_startgate_ppm(db_buf *out, int arg);
int db_make_startgate_shp(db_buf *out, int arg);
int db_make_roost_png(db_buf *out, int arg);
int db_make_decal_finish_png(db_buf *out, int arg);
int db_make_decal_ruts_png(db_buf *out, int arg);
int db_make_flare_glow_png(db_buf *out, int arg);
int db_make_flare_disc_png(db_buf *out, int arg);
int db_make_flare_ring_png(db_buf *out, int arg);
int db_make_tree1_png(db_buf *out, int arg);
int db_make_tree2_png(db_buf *out, int arg);
int db_make_bush1_png(db_buf *out, int arg);
int db_make_flagger_png(db_buf *out, int pose);
int db_make_sky_face(db_buf *out, int face);
int db_make_sky_env(db_buf *out, int arg);
int db_make_font_png(db_buf *out, int arg);
int db_make_numbers_png(db_buf *out, int condensed);
// A mark k stands at k / 16 * 270 - 135 degrees clockwise from up, so 8000 rpm points straight up
// and the red range starts at 67.5 degrees. Code that turns a needle over this dial must use the
// same scale.
int db_make_tach_png(db_buf *out, int arg);
// Gear index g lies in column g % 3 and row g / 3 of a 256 pixel square. Index 4, for example, is
// the digit 5 centred at (128, 128). Only indices 0 to 5 get a digit.
int db_make_shifter_png(db_buf *out, int arg);
// The writable face spans x 90 to 246 and y 52 to 216 of 256, inside a dark border 6 pixels wide.
// Text placed on the board depends on these edges.
int db_make_pitboard_png(db_buf *out, int arg);
// PPM holds no alpha, so the half-transparent shadow of the name is blended into the picture here.
int db_make_title_ppm(db_buf *out, int arg);
int db_make_bike_part(db_buf *out, int prefix_part);
int db_make_bike_png(db_buf *out, int prefix_variant);
int db_make_wheel(db_buf *out, int arg);
int db_make_wheels_png(db_buf *out, int variant);
int db_make_frame_shp(db_buf *out, int arg);
int db_make_fork_upper_shp(db_buf *out, int arg);
int db_make_fork_lower_shp(db_buf *out, int arg);
int db_make_swingarm_shp(db_buf *out, int arg);
int db_make_wheel_shp(db_buf *out, int rear);
int db_make_rider_body(db_buf *out, int arg);
int db_make_rider_plate(db_buf *out, int arg);
int db_make_rider_head(db_buf *out, int arg);
int db_make_rider_body_png(db_buf *out, int variant);
int db_make_rider_head_png(db_buf *out, int variant);
int db_make_rider_shp(db_buf *out, int arg);
int db_make_tyrestack_rk(db_buf *out, int arg);
int db_make_tyrestack_png(db_buf *out, int arg);
int db_make_tyrestack_shp(db_buf *out, int arg);
int db_make_banner_rk(db_buf *out, int arg);
int db_make_banner_png(db_buf *out, int arg);
int db_make_banner_shp(db_buf *out, int arg);
