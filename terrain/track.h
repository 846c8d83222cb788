// Track: the loaded track's objects around its terrain, and the digest that
// identifies the track's ride-relevant files.
//
// `track_load` turns a track folder into the static track state: the terrain,
// the timing gates with the starting gates, the 2000 billboards that roost
// particles draw with, the flaggers, the billboards and statues of the
// track's files, the lighting with sky, fog and lens flares, and the map
// image. Tables are growable_arrays whose indices stay stable while the
// track is loaded; `track_free` empties everything again.
//
// The track digest is RIPEMD-160 over, in order: those of "terrain.hf",
// "terrain.png", "texturelist", "tilemap", "tileinfo" that exist, then
// "timing_gates" and "statues", then each distinct statue shape file in
// statue order (the starting gate's "@startgate.shp" first when there are
// starting gates). Billboards, flaggers, lighting, shading, shadows, decals
// and the map image do not change it.
//
// Calls into layers above (collision shapes, the editor, the auto pilot's
// line library, the loading screen, the track list) go through
// `track_hooks`, which the game shell fills; an unset hook is skipped.
#pragma once

#include <stdint.h>

#include "base/util_array.h"
#include "terrain/terrain.h"
#include "terrain/track_slots.h"

struct shape; // collision shape instance (simulation)
struct mesh;  // a model: its first mesh (base/model.h)

enum {
    TRACK_MAX_CHECKPOINTS = 256,
    TRACK_MAX_LAP_ENTRIES = 256, // per lap list
    TRACK_ROOST_BILLBOARDS = 2000,
    TRACK_UNCOUNTED_GATE = 100000, // added to a lap entry that does not time
    TRACK_FLARE_ELEMENTS = 8,
    TRACK_DIGEST_SIZE = 20,
};

// A camera-facing textured quad; width = size * aspect.
struct billboard {
    float x, y, z; // y = ground height + height offset, fixed
    float size;
    float height_offset;
    float aspect;
    int32_t sort_key;         // depth key of the renderer; 0 at creation
    unsigned int texture;     // 0 = none (not drawn)
    uint8_t r, g, b, a;       // tint and alpha
    const char *texture_name; // as given (pooled), null = none; kept for saving
};

// A placed model. yaw >= 3.25 turns to face the viewer; yaw <= -2 pi stands
// upright regardless of slope.
struct statue {
    mesh *mdl;  // null = none
    shape *shp; // null = no collision
    unsigned int texture;
    unsigned int normal_map;
    unsigned int specular_map;
    float x, y, z; // y = ground height + height offset
    float height_offset;
    float yaw;
    float orientation[9]; // row-major, from terrain_orient_matrix
    float facing;         // 2^yaw when yaw >= 3.25, else 0
    int32_t contact_tick; // race tick of the last rider contact
    // Names as given in the file (pooled, null = none): saving writes these,
    // so a resource that did not load is not dropped from the track.
    const char *model_name;
    const char *texture_name;
    const char *shape_name;
};

struct start_gate {
    float x, y, z; // start position as read
    float angle;   // heading, -pi..pi
    int statue;    // index of its gate statue
};

// A timing gate: a rider passes when his front wheel is within radius of the
// centre horizontally and on the side the direction points to.
struct checkpoint {
    float post_a[3]; // centre
    float post_b[3]; // direction from post_a (a vector)
    float radius;    // the leading number of the file row
    int32_t flag;    // set by the renderer for a warned gate
};

struct flagger {
    int billboard; // index
    unsigned int normal_texture;
    unsigned int warning_texture;
    int checkpoints[4]; // -1 = none
};

struct start_flagger {
    int billboard; // -1 = none
    unsigned int textures[5];
    float point_a[3]; // x, height offset, z
    float point_b[3];
    float walk_time; // seconds
};

struct finish_flagger {
    int billboard; // -1 = none
    unsigned int textures[4];
};

struct flare_source {
    float pos[3];                            // position (point) or direction (vector)
    float screen[2];                         // run time
    float line_pos[TRACK_FLARE_ELEMENTS][2]; // across, along
    float color[TRACK_FLARE_ELEMENTS][3];
    float size[TRACK_FLARE_ELEMENTS];
    unsigned int texture[TRACK_FLARE_ELEMENTS];
    int count;  // elements
    int kind;   // 0 point, 1 vector
    float fade; // run time
};

struct track_lighting {
    float sun_vector[3]; // normalised after loading
    float sun_color[3];
    float ambient[3];
    float global_ambient[3];
    unsigned int sky[5]; // north, east, south, west, up
    unsigned int sky_env;
    float fog_color[4];
    float fog_density;
    growable_array flares; // of flare_source
};

struct track_state {
    growable_array billboards;     // of billboard
    growable_array billboard_sort; // of int, two per billboard
    growable_array statues;        // of statue
    growable_array flaggers;       // of flagger (corner flaggers)
    int first_file_billboard;
    int first_file_statue;
    start_gate start_gates[TRACK_SLOTS];
    int start_gate_count;
    checkpoint checkpoints[TRACK_MAX_CHECKPOINTS];
    int checkpoint_count;
    // First-lap entries, then normal-lap entries; each a checkpoint index,
    // plus TRACK_UNCOUNTED_GATE for a gate that does not time.
    int laps[2 * TRACK_MAX_LAP_ENTRIES];
    int first_lap_count, normal_lap_count;
    int first_lap_counted, normal_lap_counted;
    start_flagger start_flag;
    finish_flagger finish_flag;
    int roost_billboards[TRACK_ROOST_BILLBOARDS]; // billboard indices
    unsigned int map_texture;                     // "map.png", 0 = none
    int loaded;                                   // 1 between track_load and track_free
};

// The terrain layer's calls into the layers above (the simulation's shapes,
// the editor, the auto pilot's line library, the view and the race): one
// record, installed by track_set_hooks from the game shell's wiring. A null
// entry is skipped.
struct track_hooks {
    shape *(*shape_instance)(const char *name);
    const char *(*shape_name)(const shape *s);
    float (*shape_radius)(const shape *s); // bound radius (ft), for the statue grid
    void (*ed_init)(terrain *t);           // only with --editor
    void (*ed_free)(void);
    int (*line_library_alloc)(int segments); // 45 slots per counted segment; 1 when made
    void (*line_library_free)(void);
    void (*loading_screen)(const char *text);
    // Long name of a track folder from the track list; 1 when listed.
    int (*track_long_name)(const char *folder, char *out, int size);
    // The current race tick, for the paint dither (null counts as tick 0).
    int (*race_tick)(void);
};

extern track_state current_track;
extern track_lighting current_lighting;
extern uint8_t track_digest[TRACK_DIGEST_SIZE];
extern track_hooks track_hook;   // written only by track_set_hooks
extern int track_render_texture; // "render_texture": 1 Software, 2 Copy, 3 Direct

// Replaces every hook with h's (null: all unset).
void track_set_hooks(const track_hooks *h);

// --- load and free ---
// Loads the track in folder (a bare folder name such as "rabbithill"; files
// are read as "@" + folder + "/" + name). Writes its long name into
// long_name (long_name_size bytes). 1 on success; 0 when the terrain could
// not be loaded, with folder and long_name cleared.
int track_load(char *folder, char *long_name, int long_name_size);
// 1 when a track folder name (from the track list, a command line or the
// race server) stays inside the data folders: no "..", empty or absolute
// path segments, no backslashes.
int track_folder_ok(const char *folder);
// Frees every track table, the statues' shapes, the gates (and the line
// library through its hook) and the terrain.
void track_free(void);

// Parsers called by track_load; path is a file layer name.
void gate_file_load(const char *path);
void lighting_load(const char *path);
// The lighting of a track without a lighting file, its flares freed: what a
// released track leaves behind.
void lighting_free(void);

// --- objects ---
// New billboard (name may carry a "#rrggbb#" tint prefix; null = none);
// its index.
int billboard_add(float x, float offset, float z, float size, float aspect, const char *name);
// New statue (each name may be null); its index.
int statue_add(float x, float offset, float z, float yaw, const char *model_name,
               const char *texture_name, const char *shape_name);
// Sets y and the orientation again from the terrain (after an edit).
void statue_place(statue *s);
// When name ends with suffix: tex_load of name with the suffix replaced;
// else (or when that fails) 0.
unsigned int statue_load_map_variant(const char *name, const char *suffix, const char *replacement);

// --- saving (editor); each file through a temporary name, renamed into
// place only when every write and the close succeeded ---
// 1 when written, 0 on failure (printed; the old file stays whole).
int billboard_save_all(const char *folder);
int statue_save_all(const char *folder);
int gate_file_save(const char *folder);
// Saves folder + "/" + name with write (1 = all written) through the file
// layer's saver (fs_save), so the old file stays until the new one is whole.
// 1 on success; 0 on failure, said once on the console by the file's name
// and the reason ("Can't open 'statues': ...", "Can't write 'statues': ...").
int track_save_file(const char *folder, const char *name, int (*write)(stream *s));

// --- digest ---
// Feeds the whole file name (when it opens) into ctx; 1 when it opened.
struct rmd160_ctx;
int track_digest_file(rmd160_ctx *ctx, const char *name);
