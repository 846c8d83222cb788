// Scene: one complete 3D view of the race world from a camera.
//
// `scene_render` animates the flaggers, hands the camera to the terrain and
// draws, in order: the sky box, the terrain, the opaque riders, the statues,
// the billboards sorted far to near, the faded riders, the racing-line debug
// display and the lens flares. It owns no lasting state; what it needs of
// the race and the settings comes in through `scene_world` and
// `scene_config`, which the game shell fills, and calls into other parts of
// the game go through `scene_hook` (an unset hook is skipped). The riders,
// their slot kinds and the connection come from the simulation's
// `world_state`, the race tick from `sim_state`.
//
// Every 3D view uses one perspective projection built from the field of
// view on a 4:3 basis; 2D overlays lay themselves out at z = -1 inside
// +-half width by +-half height of `view_extent`.
#pragma once

#include <stdint.h>

#include "terrain/track_slots.h"

struct rider;

#define SCENE_STEP (1.0f / 128.0f) // seconds per race tick
#define SCENE_NEAR 0.25f
#define SCENE_FAR 5000.0f
#define SCENE_SKY_SIZE 2886.0f // sky cube half size, inside the far plane

// The view's extents at distance 1 and the window size in pixels.
struct view_extent {
    float half_width;  // tan of half the horizontal view angle
    float half_height; // tan of half the vertical view angle
    int window_width, window_height;
};

// The camera of the current view. rotation is row-major; its columns are the
// camera's right, up and backward axes in world coordinates (it looks along
// -z). Feet and feet per second.
struct camera_state {
    float position[3];
    float rotation[9];
    float velocity[3];
};

// Settings the view reads; the game shell keeps them current.
struct scene_settings {
    double fov;                // degrees, 10..170 (default 110)
    float first_person_height; // 0..1
    float first_person_angle;  // degrees 0..40
    int hide_rider;            // hide the rider looked through
    float ghost_fade_distance; // feet (default 10)
    int billboard_lookahead;   // batching lookahead (default 8)
    int fugly;                 // --fugly: no sky box, colour cleared
    int debug_level;           // 2 with --super-debug
    float model_detail;        // 0..100
    float lod_bias, lod_scale; // model detail bias and scale (0 and 1)
    int rigid_camera;          // chase camera straight behind the bike
    int print_orientation;     // --print-orientation
    int record_video;          // --record-video: standard output holds frames only
};

// The race as the view sees it; filled by the game shell.
struct scene_race {
    int start_board_tick; // when the board goes (640 ticks)
    int half_way_lap, final_lap;
    int standings[TRACK_SLOTS]; // slot numbers, leader first
    int standings_count;
};

// Render statistics of the current view (the maxima only grow).
struct render_stats {
    int model_triangles, model_triangles_max;
    int model_vertices, model_vertices_max;
    int billboards, billboards_max;
    int texture_changes, texture_changes_max;
    int shader_changes, shader_changes_max;
    int ground_polygons, ground_polygons_max; // the terrain record's counts,
    int decals, decals_max;                   // taken over by each view
};

// The view's calls into other parts of the game: one record, installed by
// scene_set_hooks from the game shell's wiring. A null entry is skipped (or
// read as its note says).
struct scene_hooks {
    // The posed rider; null draws the bike and body models on their bodies.
    void (*draw_rider)(rider *r, int slot, int view_mode, const float eye[3]);
    int (*rider_overdue)(const rider *r);   // race standings
    void (*ground_update)(void);            // ground texture compositor
    void (*draw_lines)(const float eye[3]); // racing-line debug display
    void (*draw_flares)(const float eye[3], const float rotation[9]);
    void (*loading_screen)(const char *text); // title view
    // The race's finished test (1 when r has finished; it sets his flag);
    // null reads the rider's flag.
    int (*check_finished)(rider *r);
};

extern view_extent current_view;
extern camera_state current_camera;
extern scene_settings scene_config;
extern scene_race scene_world;
extern scene_hooks scene_hook; // written only by scene_set_hooks
extern render_stats scene_stats;
extern float scene_draw_alpha; // rider and statue drawing, normally 1

// Replaces every hook with h's (null: all unset).
void scene_set_hooks(const scene_hooks *h);

// --- per view ---

// Viewport (truncated sizes), projection from the field of view on a 4:3
// basis with the half extents stored in current_view; leaves the model-view
// matrix selected and at identity.
void scene_set_projection(float width, float height);
// The half extents a window of width x height pixels gets at fov degrees.
void scene_extents(double fov, float width, float height, float *half_width, float *half_height);

// Draws the whole scene from eye with rotation (columns right, up, backward);
// viewer_slot is the slot looked through or -1. Leaves the model-view matrix
// at identity and the depth function at GL_ALWAYS.
void scene_render(const float eye[3], const float rotation[9], int viewer_slot);
// Adds one drawn model's triangles and vertices to the view's render counts
// (the foundation calls it for every mesh it draws).
void scene_count_model(int triangles, int vertices);

// --- parts of the view (also for tests) ---

// Flaggers and checkpoint warnings for the race tick.
void scene_update_flaggers(void);
// Fade of each slot (1 opaque, 0 hidden) for the viewer; fills fade[160].
void scene_rider_fades(float fade[TRACK_SLOTS]);
// Sorts the visible billboards far to near for the camera, batched by
// texture with the lookahead; writes billboard indices into out (at most
// cap) and returns how many, or 0 when the camera looks straight up/down.
int scene_sort_billboards(const float eye[3], const float rotation[9], int lookahead, int *out,
                          int cap);
