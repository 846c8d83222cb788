// Terrain: the one height-field ground of the loaded track and its surface
// queries.
//
// The ground is a square grid of side x side height samples (side = 2S + 1,
// S = 2^n tiles per side), sample (ix, iz) at world (ix c, h, iz c) with c the
// cell size in feet; y is up and arrays are row-major by z (iz * side + ix).
// Each cell is split into two triangles along a diagonal that alternates like
// a chessboard: a cell whose ix + iz is even is cut from (ix, iz) to
// (ix + 1, iz + 1), an odd one from (ix + 1, iz) to (ix, iz + 1). The height
// and normal queries, the contact code and the finest drawn fans all use this
// one triangulation so that what is drawn, touched and queried coincide.
//
// There is exactly one record, in static storage (`current_terrain`); it is
// empty between races. `terrain_load` fills it from a track folder,
// `terrain_free` empties it. Tests and tools that need a ground without files
// call `terrain_init_flat` and then write heights directly (or with
// `terrain_set_heights`).
#pragma once

#include <stdint.h>

#include "base/stream.h"
#include "base/util_array.h"

enum {
    TERRAIN_MAX_TILES = 256,  // tile types per terrain
    TERRAIN_CURVE_POINTS = 8, // friction / rolling resistance points
    TERRAIN_ROOST_SLOTS = 4,  // roost types per tile type
    TERRAIN_RING_LEVELS = 6,
    TERRAIN_MIN_LEVELS = 1, // accepted level counts n in "terrain.hf"
    TERRAIN_MAX_LEVELS = 11,
    TERRAIN_SCRATCH_BYTES = 4 << 20,
    TERRAIN_NO_CAMERA_CELL = -1000000,
};
#define TERRAIN_MAX_CELL_SIZE 1000.0f // feet; larger cell sizes are refused

// One kind of thrown dirt a tile type can make (roost particles, wheel
// contact). Angles in radians, fades in colour steps per tick (1/128 s).
struct roost_type {
    int32_t kind;         // 0 none, 1 dirt, 2 splash
    unsigned int texture; // GL texture name, 0 = none
    float count;
    float dig;
    float slip_threshold;
    float slow_angle;
    float fast_angle;
    float slow_speed;
    float fast_speed;
    float size;
    float grow;
    float drag;
    float vscale;
    float randomize;
    uint8_t r, g, b, a;
    int8_t fade_r, fade_g, fade_b, fade_a;
};

// Bits 16-23 tile type A, bits 8-15 tile type B, bits 0-3 corner mask (a set
// bit = that corner shows B). A plain tile i is (i << 16) | (i << 8).
typedef uint32_t tile_code;

// A textured rectangle laid flat on the ground, composed into the ground
// textures. Long axis (cos, -sin) of half-length size * aspect / 2, short
// axis (sin, cos) of half-length size / 2, centred on (x, z).
struct decal {
    uint8_t *pixels;       // RGBA CPU image, software compositor only
    int32_t width, height; // of pixels
    unsigned int texture;  // GL texture name, other compositor modes
    float x, z;            // world centre
    float angle;           // radians
    float size;            // width across the direction
    float aspect;          // length along it, as a multiple of size
    float sin, cos;        // of angle
};

struct terrain {
    float *heights;                    // [side * side], feet
    float *node_thresholds;            // [N] split thresholds in use
    float *node_thresholds_next;       // [N] filled by the resumable pass
    unsigned int *low_detail_textures; // [L * L] GL names
    uint8_t *shading;                  // [side * side * 3], half intensity
    uint8_t *shadows;                  // [side * side], 0 = none
    uint8_t *tile_map;                 // [S * S], each below tile_count
    uint8_t *node_active;              // [(N + 7) / 8] bits
    uint8_t *low_detail_dirty;         // [(L * L + 7) / 8] bits
    uint8_t *block_dirty;              // [(B * B + 7) / 8] bits
    growable_array decals;             // of decal
    growable_array decal_grid[64];     // of int, ascending
    growable_array decal_scratch[2];   // of int
    unsigned int ring_textures[TERRAIN_RING_LEVELS][4][4];
    unsigned int *block_textures; // [B * B]
    int ring_ready[TERRAIN_RING_LEVELS][4][4];
    int ring_dirty[TERRAIN_RING_LEVELS][4][4]; // 0 clean, else first-dirty frame
    int ground_texture_size;                   // pixels; 128 before a load
    int render_mode;                           // 1 TexSubImage, 2 CopyTexSubImage, 3 FBO
    unsigned int framebuffer;                  // mode 3 only
    float world_size;                          // 2S * c
    float cell_size;                           // c
    float tile_cell_size;                      // 2c
    float camera_pos[3];
    float view_dir[3];
    float error_scale;
    float max_height;
    float min_height;
    float friction_value[TERRAIN_MAX_TILES][TERRAIN_CURVE_POINTS];
    float friction_key[TERRAIN_MAX_TILES][TERRAIN_CURVE_POINTS]; // ascending, 0 ends
    float roll_value[TERRAIN_MAX_TILES][TERRAIN_CURVE_POINTS][2];
    float roll_key[TERRAIN_MAX_TILES][TERRAIN_CURVE_POINTS]; // ascending, 0 ends
    roost_type roost[TERRAIN_MAX_TILES][TERRAIN_ROOST_SLOTS];
    float low_detail_texel_step;
    int levels;         // n
    int side;           // 2S + 1 = 2^(n+1) + 1
    int camera_cell[2]; // TERRAIN_NO_CAMERA_CELL = none
    unsigned int tile_textures[TERRAIN_MAX_TILES];
    uint8_t *tile_pixels[TERRAIN_MAX_TILES]; // RGBA, software mode only
    int tile_width[TERRAIN_MAX_TILES];
    int tile_height[TERRAIN_MAX_TILES];
    tile_code tile_codes[TERRAIN_MAX_TILES];
    int tile_count;      // at most TERRAIN_MAX_TILES
    int border_vertices; // render statistics, per frame
    int tiles_composed;  // render statistics, per frame
    int view_octant;
    int low_detail_count;        // L
    int heights_generation;      // bumped by edits; 1 after a load
    float pre_error;             // resumable precomputation state
    int pre_finished_generation; // negated while a pass runs
    int pre_budget;
    int pre_level, pre_x, pre_z, pre_triangle, pre_row;
    uint8_t scratch[TERRAIN_SCRATCH_BYTES];
    int low_detail_cursor;
    int frame_counter;
    int heights_changed;    // 1 once heights differ from the file
    int deformation_locked; // 1: digging leaves heights alone
    int blocks_composed;    // 1 once every block texture was composed
};

// The static record; never null.
extern terrain *current_terrain;

// Start-up values the terrain load reads; the game shell sets them from the
// settings and the command line.
struct terrain_settings {
    int ground_texture_size; // pixels, 32 << "ground_texture_dim" index
    float error_scale;       // 0.125 / "ground_detail", or --detail
};
extern terrain_settings terrain_config; // defaults 128 and 0.02

// Sizes that follow from the level count.
static inline int terrain_tiles_per_side(const terrain *t) { return 1 << t->levels; }
static inline int terrain_node_count(const terrain *t)
{
    return (int)(((1LL << (2 * (t->levels + 1))) - 1) / 3);
}
static inline int terrain_block_count(const terrain *t) // B, 0 below n = 6
{
    return t->levels >= 6 ? 1 << (t->levels - 6) : 0;
}

// --- lifetime -------------------------------------------------------------

// Returns the record to its empty state without freeing anything (only for a
// record that holds nothing, e.g. at program start or in a fresh test).
void terrain_reset(terrain *t);

// Empties the record: frees every array, deletes its GL objects (when a GL
// context exists) and returns it to the empty state. Safe on an empty record.
void terrain_free(terrain *t);

// Makes an in-memory terrain without files: level count n, cell size c, every
// height h, one plain tile type with default friction and rolling resistance,
// tile map 0, shading mid grey (128), no shadows. Frees what t held first.
// 1 on success, 0 when n or c is out of range (t is then empty).
int terrain_init_flat(terrain *t, int n, float c, float h);

// Copies side * side heights (rows by z) into an initialised terrain and
// refreshes min and max height. 1, or 0 when t is empty.
int terrain_set_heights(terrain *t, const float *heights);

// Sets min and max height from the current heights.
void terrain_update_height_range(terrain *t);

// Fills t from the track folder (a file layer name such as "@rabbithill"),
// mode 1, 2 or 3 as the requested ground compositor. 1 on success; 0 on
// failure with the reason printed and the record empty.
int terrain_load(terrain *t, const char *folder, int mode);

// Writes "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm",
// "tilemap" and "decals" into folder, each through a temporary name renamed
// into place only when every write and the close succeeded; refreshes min and
// max height. 1 when every file was written, 0 at the first failure (printed).
int terrain_save(terrain *t, const char *folder);

// --- surface queries (cheap: no allocation, three reads) -------------------

// Ground height under world (x, z); outside the grid the border samples
// repeat. A non-finite coordinate is treated as 0.
float terrain_height_at(const terrain *t, float x, float z);

// Upward normal of the ground triangle under (x, z), not normalised; its y
// component is always c^2 > 0. Non-finite coordinates are treated as 0.
void terrain_normal_at(const terrain *t, float x, float z, float normal[3]);

// Row-major 3x3 rotation standing an object on `current_terrain` at (x, z),
// turned by yaw about the vertical: columns are forward, up and side. yaw
// >= 3.25 gives the identity (viewer-facing objects), yaw <= -2 pi keeps the
// object upright regardless of slope.
void terrain_orient_matrix(float m[9], float x, float z, float yaw);

// --- files -----------------------------------------------------------------

// Opens folder + "/" + name with mode; when required and the open fails,
// prints "Can't open '<path>'". The stream, or null.
stream *terrain_open_file(const char *folder, const char *name, const char *mode, int required);

// The real path a save of file layer name goes to: an "@" name in the
// per-user folder, any other name as given. 1, or 0 without a per-user
// folder or when it does not fit in size bytes.
int terrain_real_path(const char *name, char *out, int size);

// 1 when a name read from a track file stays inside the data folders: a
// data name ("@...", or "!@..." for full detail) without ".." or empty path
// segments and without backslashes.
int terrain_name_ok(const char *name);

// tex_load / tex_load_image for names read from track files: a name that
// fails terrain_name_ok is refused with "Warning: refused file name '%s'"
// and loads nothing (0).
unsigned int terrain_tex_load(const char *name);
int terrain_tex_load_image(const char *name, uint8_t **pixels, int *w, int *h);

// --- tile types ------------------------------------------------------------

// Fills the tile types from a "tileinfo" stream (forgiving: problems are
// warnings) and computes their tile codes; always 1. Textures load as CPU
// images when the render mode is 1, else as GL textures.
int terrain_tileinfo_parse(terrain *t, stream *s);

// Fills the tile types from the older one-line-per-tile "texturelist"; 1.
int terrain_texturelist_parse(terrain *t, stream *s);

// Sets tile type i to the defaults: friction 1.0 at key 1.0, rolling
// resistance (5, 15) at key 1.0, no roost, no texture, plain tile code.
void terrain_tile_defaults(terrain *t, int i);

// Sets a roost slot to the defaults (kind 0) with the given texture.
void terrain_roost_defaults(roost_type *r, unsigned int texture);

// Tile code of short name s among the count short names of all tile types,
// or -1 when s names no transition.
int64_t terrain_tile_name_parse(const char *s, const char *const *names, int count);

// A ground-texture-sized checkerboard of squares q pixels wide, white
// squares scaled to grey (0..255), mipmapped and clamped; its minification
// filter follows the render mode. The GL name, or 0 without a GL context.
unsigned int ground_checker_texture(terrain *t, int q, int grey);

// --- shading ---------------------------------------------------------------

// Lighting of sample (x, z) (clamped to the grid) as three half-intensity
// bytes, from the averaged normal of the eight neighbour triangles, the sun
// vector, sun colour and ambient of `current_lighting` (terrain/track.h; set
// it first when shading a terrain that was not loaded with its track), and
// the sample's shadow. Needs heights and shadows.
void terrain_shade_vertex(const terrain *t, int x, int z, uint8_t rgb[3]);
