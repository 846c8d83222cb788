// Terrain level of detail and drawing.
//
// The ground is drawn as a restricted quadtree of triangle fans. Level d
// (0..n) has 2^d x 2^d nodes; node (x, z) has half-size h = 2^(n-d) samples
// and its centre sample at ((2x+1)h, (2z+1)h); a level-n node covers one tile
// cell (2 x 2 grid cells). Each node carries a split threshold, a squared
// horizontal distance: the node is replaced by its children while the camera
// is closer than that. The thresholds come from each node's height error
// (scaled by the terrain's error scale) and are raised so that a node splits
// whenever a finer neighbour beside it does; with the forced windows around
// the camera this keeps neighbouring leaves within one level, so fans can
// leave out the edge midpoints of coarser neighbours and no cracks appear.
//
// The thresholds are recomputed by a resumable pass that does a bounded
// amount of work per call (about one unit per sample compared and 10 per
// triangle); the drawing keeps using the previous array until a pass ends.
//
// Drawing needs n >= 6 (no drawn node may be larger than one block texture).
// Every fan goes through terrain_fan_hook when it is set (tests and
// benchmarks capture the mesh there without GL); otherwise it is sent to GL.
#pragma once

#include "terrain/terrain.h"

enum {
    TERRAIN_LOD_BUDGET = 1000, // work units per frame
    TERRAIN_LOD_DRAW_MIN_LEVELS = 6,
    TERRAIN_FAN_MAX_VERTICES = 10, // centre and nine border samples
    TERRAIN_BLOCK_RING_LEVEL = 6,  // texture level of the block textures
};

// One emitted triangle fan: vertex 0 is the node's centre sample.
struct terrain_fan {
    int level, x, z;                          // the node
    int count;                                // vertices, 2..10
    int samples[TERRAIN_FAN_MAX_VERTICES][2]; // grid sample (ix, iz)
    float xyz[TERRAIN_FAN_MAX_VERTICES][3];   // world position
    float uv[TERRAIN_FAN_MAX_VERTICES][2];
    unsigned int texture; // bound for this fan (0 = none)
    int ring;             // texture level 0..6
};

// Receives every fan instead of GL when set (null = draw with GL).
extern void (*terrain_fan_hook)(void *ctx, const terrain_fan *fan);
extern void *terrain_fan_hook_ctx;
// 1 with --novertexarrays: fans go out as immediate begin/end calls.
extern int terrain_novertexarrays;
// The finest ring level of ground textures in use (start-up sets it).
extern int terrain_first_ring_level;

// --- thresholds ---

// Makes sure the threshold and active-bit arrays of a sized terrain exist
// (a terrain made in memory has none yet). 1, or 0 when t has no heights.
int terrain_lod_alloc(terrain *t);

// Advances the threshold recomputation by at most budget work units. 1 when
// the thresholds in use match the current heights generation, 0 when the
// budget ran out first (the next call resumes exactly there) or t has no
// heights.
int terrain_lod_precompute(terrain *t, int budget);

// Once per frame: the precomputation with the per-frame budget.
void terrain_lod_step(terrain *t);

// Finishes any pending recomputation at once and marks the camera cell
// unknown so the ground textures are all rebuilt (leaving the editor).
void terrain_lod_finish(terrain *t);

// The error scale the thresholds use: the terrain's, or 0.02 with a log line
// when it is zero, negative or not finite.
float terrain_lod_error_scale(const terrain *t);

// --- drawing ---

// Draws the terrain for the camera position and view direction stored in
// it (the scene sets them). 1 when drawn, 0 when t cannot be drawn (no
// heights or fewer than 6 levels; logged once per terrain generation).
int terrain_draw(terrain *t);

// The GL texture of tile type tile for drawing it directly: its own
// texture, else its processor image uploaded once; 0 when there is none.
unsigned int terrain_tile_texture(const terrain *t, int tile);

// The window of level d around the camera grid cell (cx, cz): nodes
// [x0, x1) x [z0, z1), clipped to the level (at most 4 x 4 nodes).
void terrain_lod_window(const terrain *t, int d, int cx, int cz, int win[4]);
