// Editor state, panel settings, view mapping, lifetime and undo ring.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/util_alloc.h"
#include "editor/ed.h"
#include "terrain/terrain_deform.h"

// Keeps the editor's global state, maps window pixels to the ground and stores undo levels as full
// copies of the height and shading grids. ed_init must run first, since it allocates the buffers
// that ed_undo_push copies into. ed.dirty marks edits that are not in the ring yet, and both
// ed_undo and ed_set_mode push them before doing their own work. ed_widgets is indexed by the ED_W
// constants, so the order of its entries matters.
ed_state ed;
ed_shell_hooks ed_shell;

// The hooks are copied, so the caller's struct need not outlive the call. Null clears every hook.
void ed_set_shell(const ed_shell_hooks *h) { ed_shell = h ? *h : ed_shell_hooks{}; }

static const char *const submodes[] = {"Assign", "Raise Only", "Lower Only"};
static const char *const segment_types[] = {"Line", "Curve"};
static const char *const orientations[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
static const char *const no_yes[] = {"No", "Yes"};

// clang-format off
#define BUTTON(label) {label, ED_BUTTON, 0, 0, 0, 0, 0, 0, nullptr}
#define SLIDER(label, v, st, lo, hi) {label, ED_SLIDER, v, st, lo, hi, 0, 0, nullptr}
// The count comes from sizeof, so list must be a real array; a pointer would give a wrong count.
#define CHOOSER(label, c, list) {label, ED_CHOOSER, 0, 0, 0, 0, c, (int)(sizeof list / sizeof list[0]), list}
// clang-format on


ed_widget ed_widgets[ED_WIDGET_COUNT] = {
    BUTTON("Raise"),
    BUTTON("Lower"),
    BUTTON("Smooth"),
    BUTTON("Smudge"),
    BUTTON("Snap"),
    BUTTON("Gradient Linear Paint"),
    BUTTON("Gradient Linear Add"),
    BUTTON("Gradient Radial Paint"),
    BUTTON("Gradient Radial Add"),
    BUTTON("Gradient Placement"),
    BUTTON("Gradient Edit"),
    BUTTON("Timing Gate"),
    BUTTON("Billboards"),
    BUTTON("Statues"),
    BUTTON("Tilemap Edit"),
    BUTTON("Decals"),
    CHOOSER("SubMode", 0, submodes),
    BUTTON("Save"),
    SLIDER("Zoom", 1, 0.125, -3, 8),
    SLIDER("Strength", 3, 0.25, -5, 5),
    SLIDER("Focus", 0.5, 0.03125, 0, 1),
    SLIDER("Radius", 64, 1, 1, 128),
    SLIDER("Spacing", 1, 0.25, 0.25, 1000),
    SLIDER("Height", 0, 0.25, -50, 50),
    BUTTON("New Gradient"),
    BUTTON("Copy Gradient"),
    CHOOSER("Segment Type", 0, segment_types),
    SLIDER("Granularity", 0, 0.0625, 0, 1),
    BUTTON("Set From Terrain"),
    BUTTON("Flatten"),
    SLIDER("Tile", 0, 1, 0, 255),
    SLIDER("Spacing", 0.75, 0.0625, 0.25, 4),
    CHOOSER("Orientation", 2, orientations),
    CHOOSER("Hide different", 0, no_yes),
    BUTTON("dummy"),
};

// The 640 by 480 default stands when no shell hook is set.
void ed_window_size(int *w, int *h)
{
    *w = 640;
    *h = 480;
    if (ed_shell.view_extent)
        ed_shell.view_extent(w, h);
    // ed_screen_to_world divides by the height, so it must not be zero.
    if (*h < 1)
        *h = 1;
}

// World distance that fills the window's height. Each whole zoom step halves it: a world 4096 wide
// shows 2048 at zoom 1 and 32768 at zoom -3.
float ed_span(void)
{
    if (!ed.ter)
        return 1.0f;
    return ed.ter->world_size / (float)exp2(ed_widgets[ED_W_ZOOM].value);
}

void ed_screen_to_world(int px, int py, float out[2])
{
    int w, h;
    ed_window_size(&w, &h);
    // Both axes use the height for their scale, so pixels stay square and a wider window shows
    // more ground. In a 640 by 480 window with a span of 480, pixel 330 lies 10 units right of the
    // centre.
    float k = (1.0f / (float)h) * ed_span();
    out[0] = (float)(px - w / 2) * k + ed.centre[0];
    out[1] = (float)(py - h / 2) * k + ed.centre[1];
}

float ed_terrain_height(const terrain *t, float x, float z) { return terrain_height_at(t, x, z); }

static int cells(const terrain *t) { return t->side * t->side; }

// Writes the current terrain at undo_index and then advances it, so the newest level sits one slot
// behind the index. When the ring is full the oldest level is overwritten and undo_levels stays at
// its cap.
void ed_undo_push(void)
{
    terrain *t = ed.ter;
    if (!t || !t->heights)
        return;
    ed.dirty = 0;
    // The snapshot holds the same heights as the newest level; ed_undo restores that match too.
    memcpy(ed.snapshot, t->heights, sizeof(float) * cells(t));
    ed_undo_level *u = &ed.undo[ed.undo_index];
    memcpy(u->heights, t->heights, sizeof(float) * cells(t));
    memcpy(u->shading, t->shading, (size_t)cells(t) * 3);
    ed.undo_index = (ed.undo_index + 1) % ED_UNDO_LEVELS;
    if (ed.undo_levels < ED_UNDO_LEVELS)
        ed.undo_levels++;
}

int ed_undo(void)
{
    terrain *t = ed.ter;
    ed.status = "OK";
    // Pushing pending edits first makes the newest level equal to the terrain on screen, so the
    // level below it is the one to go back to.
    if (ed.dirty)
        ed_undo_push();
    // The newest level is the present state, so an undo needs a second one beneath it.
    if (!t || ed.undo_levels < 2) {
        ed.status = "No more undo levels!";
        return 0;
    }
    ed.undo_levels--;
    // Adding ED_UNDO_LEVELS before subtracting keeps the index from going negative when it is 0.
    ed.undo_index = (ed.undo_index + ED_UNDO_LEVELS - 1) % ED_UNDO_LEVELS;
    ed.dirty = 0;
    // With A in slot 0, B in slot 1 and the index at 2, the index drops to 1 and slot 0 is read,
    // which restores A. B's slot is the next to be overwritten, so there is no redo.
    const ed_undo_level *u = &ed.undo[(ed.undo_index + ED_UNDO_LEVELS - 1) % ED_UNDO_LEVELS];
    memcpy(ed.snapshot, u->heights, sizeof(float) * cells(t));
    memcpy(t->heights, u->heights, sizeof(float) * cells(t));
    memcpy(t->shading, u->shading, (size_t)cells(t) * 3);
    t->heights_generation++;
    ground_set_dirty_rect(t, 0, 0, t->side, t->side);
    ed.status = "Undo!";
    return 1;
}

void ed_set_mode(int mode)
{
    if (mode == ed.mode || mode < 0 || mode >= ED_MODE_COUNT)
        return;
    ed.status = "OK";
    // Closes the old mode's edits as an undo step of their own, so they do not merge with edits
    // made in the new mode.
    if (ed.dirty)
        ed_undo_push();
    ed.mode = mode;
}

// Painting can only choose plain tiles: the leading run whose code shows
// its own index as both types.
static int plain_tile_count(const terrain *t)
{
    // Codes with type pairs (0,0), (1,1), (0,1) give 2, because tile 2 does not carry its own
    // index.
    int k = 0;
    while (k < t->tile_count) {
        tile_code c = t->tile_codes[k];
        if ((int)((c >> 16) & 0xff) != k || (int)((c >> 8) & 0xff) != k)
            break;
        k++;
    }
    return k;
}

// Needs a valid terrain, and can be called again to switch to another one.
void ed_init(terrain *t)
{
    // Frees the buffers of the previous terrain before the pointers to them are replaced.
    ed_free();
    ed.hot_widget = -1;
    ed.hit_x = ed.hit_y = -1000000;
    ed.ter = t;
    ed.paint = ed.view_drag = ed.calls = ed.mode = ed.dirty = ed.drag_kind = 0;
    ed.selected_gate = ed.selected_gradient = ed.selected_point = -1;
    ed.last_billboard_copy = -1;
    ed.selected_billboard = ed.selected_statue = ed.selected_decal = 0;
    ed.centre[0] = ed.centre[1] = t->world_size * 0.5f;
    util_array_init(&ed.gradients, sizeof(ed_gradient));
    size_t n = (size_t)cells(t);
    for (int i = 0; i < ED_UNDO_LEVELS; i++) {
        ed.undo[i].shading = (uint8_t *)mem_alloc_or_die(n * 3);
        ed.undo[i].heights = (float *)mem_alloc_or_die(n * sizeof(float));
    }
    ed.undo_levels = ed.undo_index = 0;
    ed.snapshot = (float *)mem_alloc_or_die(n * sizeof(float));
    // Stores the unedited terrain as the first level, so the first edit can be undone. The terrain
    // pointer, the ring and the snapshot must all be set by now.
    ed_undo_push();
    int k = plain_tile_count(t);
    // The last plain tile is the highest choice: 5 plain tiles give a maximum of 4, and none or
    // one gives 0.
    ed_widgets[ED_W_TILE].max = k > 1 ? k - 1 : 0;
    if (ed_widgets[ED_W_TILE].value > ed_widgets[ED_W_TILE].max)
        ed_widgets[ED_W_TILE].value = ed_widgets[ED_W_TILE].max;
    ed_edinfo_load();
    ed.status = "OK";
}

// Frees the arrays the gradient owns, not the gradient itself.
void ed_gradient_free(ed_gradient *g)
{
    util_array_free(&g->points);
    util_array_free(&g->segment_types);
}

void ed_free(void)
{
    free(ed.snapshot);
    // Freed pointers are nulled so that a repeated call does not free them twice.
    ed.snapshot = nullptr;
    for (int i = 0; i < ED_UNDO_LEVELS; i++) {
        free(ed.undo[i].shading);
        free(ed.undo[i].heights);
        ed.undo[i].shading = nullptr;
        ed.undo[i].heights = nullptr;
    }
    // Each gradient owns two arrays, which must go before the array that holds the gradients.
    for (int i = 0; i < ed.gradients.count; i++)
        ed_gradient_free((ed_gradient *)util_array_at(&ed.gradients, i));
    util_array_free(&ed.gradients);
    ed.undo_levels = ed.undo_index = 0;
    ed.ter = nullptr;
    ed.selected_gradient = ed.selected_point = -1;
}
