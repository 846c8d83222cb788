// Track editor: edits the loaded track in place from a top-down view.
//
// The editor has no world of its own. It works on the loaded `terrain`
// (heights and shading) and the track tables of terrain/track.h, and writes
// them back into the track folder on request. Height edits are strokes: a
// stroke reads the stroke snapshot (the heights at its start) and moves each
// sample toward a target by a smooth weight, never further than the target,
// so a brush held still does not compound. An 8-level undo ring keeps whole
// copies of heights and shading.
//
// The editor sits on the terrain layer and reaches the shell (pointer, window
// size, key bindings, track folder) through `ed_shell`, which the game shell
// fills before the first track load. Panel settings live in `ed_widgets`
// (plain value records; the shell's widget kit may present them).
#pragma once

#include "base/util_array.h"
#include "terrain/terrain.h"

enum {
    ED_UNDO_LEVELS = 8,
    ED_WIDGET_COUNT = 35,
    ED_PAINT_WIDGET = 0x10000, // paint state bit: the press began on a widget
    ED_KEY_TAB = 9,
    ED_KEY_BACKSPACE = 8,
};

enum ed_mode_index {
    ED_RAISE,
    ED_LOWER,
    ED_SMOOTH,
    ED_SMUDGE,
    ED_SNAP,
    ED_GRAD_LINEAR_PAINT,
    ED_GRAD_LINEAR_ADD,
    ED_GRAD_RADIAL_PAINT,
    ED_GRAD_RADIAL_ADD,
    ED_GRAD_PLACEMENT,
    ED_GRAD_EDIT,
    ED_TIMING_GATE,
    ED_BILLBOARDS,
    ED_STATUES,
    ED_TILEMAP,
    ED_DECALS,
    ED_MODE_COUNT
};

// Widget indices used by the editor's rules.
enum ed_widget_index {
    ED_W_SUBMODE = 16,
    ED_W_SAVE,
    ED_W_ZOOM,
    ED_W_STRENGTH,
    ED_W_FOCUS,
    ED_W_RADIUS,
    ED_W_BB_SPACING,
    ED_W_HEIGHT,
    ED_W_NEW_GRADIENT,
    ED_W_COPY_GRADIENT,
    ED_W_SEGMENT_TYPE,
    ED_W_GRANULARITY,
    ED_W_SET_FROM_TERRAIN,
    ED_W_FLATTEN,
    ED_W_TILE,
    ED_W_DECAL_SPACING,
    ED_W_ORIENTATION,
    ED_W_HIDE_DIFFERENT,
    ED_W_DUMMY
};

enum { ED_SUB_ASSIGN, ED_SUB_RAISE_ONLY, ED_SUB_LOWER_ONLY };

enum ed_widget_kind { ED_BUTTON, ED_CHOOSER, ED_SLIDER };

// One panel setting. Sliders hold value in [min, max] moved by step;
// choosers hold choice in 0..choice_count-1.
struct ed_widget {
    const char *label;
    int kind;
    double value, step, min, max;
    int choice, choice_count;
    const char *const *choices;
};

struct ed_gradient_point {
    float distance; // along the axis from the start
    float height;
};

// One gradient: a height profile along the axis start -> end, points in
// ascending distance; segment_types[k] is 1 when the piece from point k to
// k + 1 is a curve, else a line. Both tables always have the same count.
struct ed_gradient {
    float start[2], end[2];       // world x, z
    growable_array points;        // of ed_gradient_point
    growable_array segment_types; // of uint8_t
};

struct ed_undo_level {
    uint8_t *shading; // [side * side * 3]
    float *heights;   // [side * side]
};

struct ed_state {
    int hot_widget; // -1 none
    char pressed_text[112];
    int hit_x, hit_y; // pointer at the last hit test
    terrain *ter;
    float *snapshot; // heights at the start of the stroke
    int dirty;       // heights changed since the last push
    float centre[2]; // world x, z at the window's middle
    int paint;       // 0 idle, 1 terrain, widget | ED_PAINT_WIDGET
    int view_drag;
    int calls;       // ed_update calls since the paint press
    float anchor[2]; // pointer at the last view-drag step
    int mode;
    int selected_gate;
    int drag_kind;
    float smudge_anchor[2];
    growable_array gradients; // of ed_gradient
    int selected_point, selected_gradient;
    int selected_billboard, last_billboard_copy, selected_statue, selected_decal;
    ed_undo_level undo[ED_UNDO_LEVELS];
    int undo_index, undo_levels;
    const char *status;
};

// What the game shell provides: one record, installed by ed_set_shell from
// the game shell's wiring. A null entry is skipped: the pointer reads (0, 0),
// the window 640 x 480 (ed_window_size), no track folder.
struct ed_shell_hooks {
    void (*pointer)(int *x, int *y);          // window pixels, y down
    void (*view_extent)(int *w, int *h);      // window size in pixels
    int (*widget_hit)(int x, int y);          // widget under the pointer; null = ed_widget_hit
    const char *(*track_folder)(void);        // "@" + folder name, null = none
    void (*draw_statues)(const float eye[3]); // the scene's statue pass, null = none
    int (*shaders_in_use)(void);              // 1 when shader programs are active
    int paint_key, drag_key;                  // pointer button codes
    int up_key, down_key, left_key, right_key;
};

// A widget's rectangle in window pixels (y down); x0 = -1 when not shown.
struct ed_rect {
    float x0, y0, x1, y1;
};

extern ed_state ed;
extern ed_rect ed_widget_rects[ED_WIDGET_COUNT];
extern ed_widget ed_widgets[ED_WIDGET_COUNT];
extern ed_shell_hooks ed_shell; // written only by ed_set_shell

// --- lifetime ---
// Replaces what the game shell provides with h's (null: all unset).
void ed_set_shell(const ed_shell_hooks *h);
// Starts the editor on t (the freshly loaded terrain): selections, view,
// undo ring (first level pushed), tile slider maximum, "edinfo" gradients.
void ed_init(terrain *t);
// Frees the snapshot, the undo ring and the gradients; safe when not started.
void ed_free(void);

// --- frame loop ---
// Input event; 1 when consumed, 0 when the frame loop should handle it.
int ed_key(int key, int pressed);
// One fixed step: hot widget, view drag and the held paint button.
void ed_update(void);
// Widget input for the hot widget (key 0 = pointer drag).
void ed_widget_action(int key);

// --- drawing (GL context current) ---
// One editor frame instead of the scene: top view, mode handles, panel.
void ed_draw(void);
// The panel column; also lays out the widget rectangles.
void ed_draw_panel(const float p[2]);
// Shapes flat at height 0 in world units, in the current colour.
void ed_draw_ring(float x, float z, float radius, float width);
void ed_draw_arrow(float radius, float length, float width);
void ed_draw_gradient(int index);
void ed_draw_billboard_circle(int index, int selected);
void ed_draw_snap_square(const float p[2]);
void ed_draw_statues(void);
void ed_draw_decals_near(const float p[2]);

// --- panel (no GL needed) ---
// Sets the widget rectangles for the current mode and window size.
void ed_panel_layout(void);
// Index of the first shown widget containing pixel (x, y), or -1; the
// "dummy" widget covers the whole panel column.
int ed_widget_hit(int x, int y);

// --- view ---
// The window's size in pixels as the shell gives it, 640 x 480 without one;
// *h is at least 1, so it can divide.
void ed_window_size(int *w, int *h);
// World x, z under window pixel (px, py).
void ed_screen_to_world(int px, int py, float out[2]);
// World distance shown across the window height.
float ed_span(void);
// Ground height at a world point (border samples repeat).
float ed_terrain_height(const terrain *t, float x, float z);

// --- strokes and undo ---
// One application of the current mode's brush centred at world point p.
void ed_brush_apply(const float p[2]);
// One Snap application at world point p.
void ed_snap_apply(const float p[2]);
// The stroke snapshot on the grid of level (d = 2^(n - level) samples).
float ed_coarse_height(int level, int j, int i);
float ed_height_at_level(int level, float x, float z);
// Pushes an undo level (always; callers test dirty).
void ed_undo_push(void);
// Steps back one level; 1 done, 0 when fewer than 2 levels are held.
int ed_undo(void);
// Mode change rule: pushes when dirty and the mode differs.
void ed_set_mode(int mode);

// --- tile map ---
// Makes the corners of cell (cx, cz) in mask (8 low x low z, 4 high x low z,
// 2 low x high z, 1 high x high z) show type, with the first tile type whose
// corners match; the cell stays when none does or it lies off the map.
void ed_tile_fit_cell(terrain *t, int cx, int cz, int type, int mask);
// One painting step of the "Tile" type with radius r around world point p.
void ed_tile_paint(const float p[2], float r);
// Brush radius in world units (Radius pixels at the current zoom).
float ed_brush_radius(void);

// --- track objects (p = the pointer's world point) ---
// Press and drag of the timing gates: post A or the direction handle.
void ed_gate_press(const float p[2]);
void ed_gate_drag(const float p[2]);
// Billboards: select the one under p, or copy the selected one to p; the
// drag lays copies at least size x aspect x Spacing apart.
void ed_billboard_press(const float p[2]);
void ed_billboard_drag(const float p[2]);
// Removes the file billboard under p; 1 when one was removed.
int ed_billboard_delete(const float p[2]);
// Statues: pick by position or direction handle, move or turn.
void ed_statue_press(const float p[2]);
void ed_statue_drag(const float p[2]);
// Removes the file statue under the pointer; 1 when one was removed
// (never with the deformation lock on).
int ed_statue_delete_nearest(void);
// Copies the selected statue to p; 1 done, 0 locked or no selection.
int ed_statue_duplicate(const float p[2]);
// Decals: press (pick by centre or handle, else place at the pointer),
// drag, a new copy of the selected decal (step 0 at the pointer, 1 one
// spacing step toward it), erase within radius (0 = the handle radius).
void ed_decal_paint(void);
void ed_decal_drag(const float p[2]);
void ed_decal_place(int step);
void ed_decal_erase(float radius);

// --- files ---
// Billboards, timing gates, terrain, statues, then "edinfo"; status "Saved!".
void ed_save_all(void);
// Writes "edinfo"; 1 when written whole.
int ed_edinfo_save(void);
// Reads "edinfo" into the gradient table (nothing when it will not open).
void ed_edinfo_load(void);
// Writes "track.pov"; 1 when written whole.
int pov_export(void);
// Writes the POV identifier of a file name.
void pov_ident(stream *s, const char *name);
// Writes the whole of folder/name through "<name>.tmp", renaming it into
// place only when write and close succeeded; 1 written, 0 failed (printed).
int ed_save_file(const char *folder, const char *name, int (*write)(stream *s));

// --- gradients ---
// A new flat gradient from the view centre 50 units along +x, selected; its
// index, or -1 when the table could not grow (nothing selected then).
int ed_gradient_new(void);
// Frees the point tables of g.
void ed_gradient_free(ed_gradient *g);
// Appends a point to g (curve 1 = curve); 1, or 0 without memory (the
// tables are cut back to equal length).
int ed_gradient_add_point(ed_gradient *g, float distance, float height, int curve);
// The selected gradient, or null.
ed_gradient *ed_gradient_selected(void);
// Height of the selected profile at a distance; 0 without points.
float ed_gradient_profile(float x);
float ed_gradient_slope_at(int k);
float ed_gradient_curve_eval(int k, float u);
// Paint targets at a world point from the selected gradient.
float ed_gradient_linear_value(float x, float z);
float ed_gradient_radial_value(float x, float z);
// Flattens the selected gradient to (0, 0), (length, 0).
void ed_gradient_reset_points(void);
// Copies the selected gradient 10 units to its side; 1, or 0 without one.
int ed_gradient_copy(void);
// Replaces the selected profile by the ground along its axis.
void ed_gradient_set_from_terrain(void);
// Paint press and drag in Gradient Edit mode at world point p.
void ed_gradient_edit_press(const float p[2]);
void ed_gradient_edit_drag(const float p[2]);
// Drag of an end (ed.drag_kind 1 start, 2 end) in Gradient Placement mode.
void ed_gradient_place_drag(const float p[2]);
// 1 when g has at most 2 points and all their heights are 0.
int ed_gradient_flat(const ed_gradient *g);
