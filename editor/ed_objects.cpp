// Track objects in the editor: timing gates, billboards, statues, decals.
#include <math.h>
#include <stdlib.h>

#include "base/model.h"
#include "base/tex.h"
#include "editor/ed.h"
#include "terrain/decal_index.h"
#include "terrain/statue_grid.h"
#include "terrain/track.h"

// Picks, moves, copies and deletes track objects at world positions taken from the pointer. A
// press looks for an object within reach, scaled by the view span, and leaves the selection in ed
// for the drag calls that follow. For gates, statues and decals ed.drag_kind is 1 when the object
// itself is held and 2 when its direction handle is held. Billboards and decals are also laid in
// rows: a press or drag on empty ground copies the selected one. Decal edits must keep the
// terrain's decal grid in step with the decal array.
static float handle(void)
{
    float m = ed_span() * 0.01f;
    return m > 1.0f ? m : 1.0f;
}

static float dist(float ax, float az, float bx, float bz) { return hypotf(ax - bx, az - bz); }

// Callers read a null result as no such element, which is how a selection of -1 comes to mean
// none.
static billboard *bb(int i) { return (billboard *)util_array_at(&current_track.billboards, i); }
static statue *st(int i) { return (statue *)util_array_at(&current_track.statues, i); }
static decal *dc(int i) { return (decal *)util_array_at(&ed.ter->decals, i); }

// --- timing gates ---

void ed_gate_press(const float p[2])
{
    float r = 0.5f * handle();
    ed.drag_kind = 0;
    ed.selected_gate = -1;
    for (int i = 0; i < current_track.checkpoint_count; i++) {
        const checkpoint *c = &current_track.checkpoints[i];
        // The second handle lies radius units from post_a along post_b: with post_b (3, 4) and
        // radius 10 it is offset by (6, 8). With a zero post_b it falls on post_a, which is tested
        // first.
        float bl = hypotf(c->post_b[0], c->post_b[2]);
        float hx = c->post_a[0], hz = c->post_a[2];
        if (bl > 0.0f) {
            hx += c->radius * c->post_b[0] / bl;
            hz += c->radius * c->post_b[2] / bl;
        }
        if (dist(p[0], p[1], c->post_a[0], c->post_a[2]) < r)
            ed.drag_kind = 1;
        else if (dist(p[0], p[1], hx, hz) < r)
            ed.drag_kind = 2;
        else
            continue;
        // The first gate within reach in array order wins.
        ed.selected_gate = i;
        return;
    }
}

void ed_gate_drag(const float p[2])
{
    int i = ed.selected_gate;
    if (i < 0 || i >= current_track.checkpoint_count || ed.drag_kind == 0 ||
        ed.ter->deformation_locked)
        return;
    checkpoint *c = &current_track.checkpoints[i];
    if (ed.drag_kind == 1) {
        c->post_a[0] = p[0];
        c->post_a[1] = 0;
        c->post_a[2] = p[1];
    } else {
        // post_b is an offset from post_a, so moving post_a carries it along. Setting radius to
        // its length puts the handle right under the pointer: an offset of (3, 4) gives 5.
        c->post_b[0] = p[0] - c->post_a[0];
        c->post_b[1] = 0;
        c->post_b[2] = p[1] - c->post_a[2];
        c->radius = hypotf(c->post_b[0], c->post_b[2]);
    }
    ed.ter->heights_changed = 1;
}

// --- billboards ---

// First file billboard closer than r to p, cycling once from the one after
// the selected billboard; -1 none.
static int billboard_near(const float p[2], float r)
{
    // Billboards below first_file_billboard are passed over, so they cannot be picked or deleted
    // here.
    int first = current_track.first_file_billboard, n = current_track.billboards.count;
    if (first >= n)
        return -1;
    // The selection may be out of range, so it is clamped before it serves as the start of the
    // cycle.
    int sel = ed.selected_billboard < 0    ? 0
              : ed.selected_billboard >= n ? n - 1
                                           : ed.selected_billboard;
    int count = n - first;
    for (int k = 1; k <= count; k++) {
        // With first 2, count 3 and sel 3 the order is 4, 2, 3, so repeated presses step through
        // overlapping billboards and the selected one comes last. Adding count before the second
        // remainder keeps the index valid when sel is below first.
        int i = first + ((sel - first + k) % count + count) % count;
        if (dist(p[0], p[1], bb(i)->x, bb(i)->z) < r)
            return i;
    }
    return -1;
}

static void billboard_copy_at(const float p[2])
{
    // Copied by value because billboard_add adds to the same array, and a pointer into it might
    // not outlive that.
    billboard src = *bb(ed.selected_billboard);
    // The name of the loaded texture is preferred; the stored name serves when there is none.
    const char *name = src.texture ? tex_name(src.texture) : nullptr;
    if (!name)
        name = src.texture_name;
    int i = billboard_add(p[0], src.height_offset, p[1], src.size, src.aspect, name);
    billboard *b = bb(i);
    if (!b)
        return;
    // The colour is not among the arguments of billboard_add, so it is carried over afterwards.
    b->r = src.r;
    b->g = src.g;
    b->b = src.b;
    ed.last_billboard_copy = i;
}

void ed_billboard_press(const float p[2])
{
    int i = billboard_near(p, 0.5f * handle());
    if (i >= 0) {
        ed.selected_billboard = i;
        // With no last copy the drag does nothing, so pressing on an existing billboard does not
        // start a row.
        ed.last_billboard_copy = -1;
        // The slider takes over this billboard's offset, because ed_widget_action writes the
        // slider value back to the selected one.
        ed_widgets[ED_W_HEIGHT].value = bb(i)->height_offset;
    } else if (bb(ed.selected_billboard)) {
        billboard_copy_at(p);
    }
}

void ed_billboard_drag(const float p[2])
{
    const billboard *last = bb(ed.last_billboard_copy);
    if (!bb(ed.selected_billboard) || !last)
        return;
    // The gap is the size times the aspect times the slider: size 4, aspect 2 and spacing 1.5 give
    // 12 units.
    float d = last->size * last->aspect * (float)ed_widgets[ED_W_BB_SPACING].value;
    // Besides the distance to the last copy, no other file billboard may be closer than d, so a
    // row does not pile up on existing ones.
    if (dist(p[0], p[1], last->x, last->z) >= d && billboard_near(p, d) < 0)
        billboard_copy_at(p);
}

int ed_billboard_delete(const float p[2])
{
    int i = billboard_near(p, 0.5f * handle());
    return i >= 0 && util_array_remove(&current_track.billboards, i);
}

// --- statues ---

void ed_statue_press(const float p[2])
{
    float m = handle(), r = 0.5f * m;
    int n = current_track.statues.count;
    ed.drag_kind = 0;
    ed.selected_statue = -1;
    // All statue positions are tried before any yaw handle, so a statue wins over the handle of
    // another that overlaps it.
    for (int kind = 1; kind <= 2; kind++)
        for (int i = 0; i < n; i++) {
            const statue *s = st(i);
            // The yaw handle sits four handle sizes behind the statue: with m = 1, a statue at
            // (10, 10) with yaw 0 has it at (10, 6).
            float x = kind == 1 ? s->x : s->x - 4 * m * sinf(s->yaw);
            float z = kind == 1 ? s->z : s->z - 4 * m * cosf(s->yaw);
            if (dist(p[0], p[1], x, z) < r) {
                ed.drag_kind = kind;
                ed.selected_statue = i;
                return;
            }
        }
}

void ed_statue_drag(const float p[2])
{
    statue *s = st(ed.selected_statue);
    if (!s || ed.ter->deformation_locked || ed.drag_kind == 0)
        return;
    if (ed.drag_kind == 1) {
        s->x = p[0];
        s->z = p[1];
        s->y = 0;
        statue_place(s);
        // Only a move rebuilds the grid; turning a statue leaves its x and z alone.
        statue_grid_rebuild();
    } else {
        // Statues with a yaw of 3.25 or more cannot be turned. The angles set below are at most
        // pi, so a drag does not lock itself out.
        if (s->yaw >= 3.25f)
            return;
        float a = atan2f(s->x - p[0], s->z - p[1]);
        // A yaw at or below -2 pi marks a separate range that must survive turning. As atan2f
        // returns -pi to pi, subtracting 4 pi gives -5 pi to -3 pi, which is still in that range
        // on the next drag.
        s->yaw = s->yaw > -2.0f * (float)M_PI ? a : a - 4.0f * (float)M_PI;
        statue_place(s);
    }
    ed.ter->heights_changed = 1;
}

int ed_statue_delete_nearest(void)
{
    if (!ed.ter || ed.ter->deformation_locked)
        return 0;
    int x, y;
    x = y = 0;
    if (ed_shell.pointer)
        ed_shell.pointer(&x, &y);
    float p[2], r = 0.5f * handle();
    ed_screen_to_world(x, y, p);
    // Takes the first file statue within reach in array order; it does not compare distances.
    for (int i = current_track.first_file_statue; i < current_track.statues.count; i++) {
        statue *s = st(i);
        if (dist(p[0], p[1], s->x, s->z) >= r)
            continue;
        // The shape is freed while s still refers to this statue, since the removal below changes
        // the array.
        free(s->shp);
        util_array_remove(&current_track.statues, i);
        statue_grid_rebuild();
        ed.ter->heights_changed = 1;
        return 1;
    }
    return 0;
}

int ed_statue_duplicate(const float p[2])
{
    const statue *s = st(ed.selected_statue);
    if (!s || ed.ter->deformation_locked)
        return 0;
    const char *model = s->mdl ? model_name(s->mdl) : s->model_name;
    const char *tex = s->texture ? tex_name(s->texture) : nullptr;
    if (!tex)
        tex = s->texture_name;
    const char *shape =
        s->shp && track_hook.shape_name ? track_hook.shape_name(s->shp) : s->shape_name;
    statue_add(p[0], s->height_offset, p[1], s->yaw, model, tex, shape);
    statue_grid_rebuild();
    ed.ter->heights_changed = 1;
    return 1;
}

// --- decals ---

static int decals_ready(void) { return ed.ter && ed.ter->decals.items; }

static int alike(const decal *a, const decal *b)
{
    // Decals count as the same kind when both the pixels and the texture match; size and angle
    // play no part.
    return a->pixels == b->pixels && a->texture == b->texture;
}

// A decal counts unless "Hide different" hides it (ref null: all count).
static int counts(const decal *d, const decal *ref)
{
    return ed_widgets[ED_W_HIDE_DIFFERENT].choice == 0 || !ref || alike(d, ref);
}

static void pointer_world(float p[2])
{
    int x = 0, y = 0;
    if (ed_shell.pointer)
        ed_shell.pointer(&x, &y);
    ed_screen_to_world(x, y, p);
}

static float random_angle(void)
{
    // rand is reduced to 0..32767, which maps onto -pi to pi with both ends included.
    return (float)(rand() % 32768) / 32767.0f * 2.0f * (float)M_PI - (float)M_PI;
}

static void set_angle(decal *d, float a)
{
    // The sine and cosine are stored with the angle and must change together with it, as picking
    // and chaining read them directly.
    d->angle = a;
    d->sin = sinf(a);
    d->cos = cosf(a);
}

void ed_decal_place(int step)
{
    if (!decals_ready() || !dc(ed.selected_decal))
        return;
    float p[2];
    pointer_world(p);
    // Both the new decal and the old selection are copies, so they do not depend on the array
    // while it grows.
    decal d = *dc(ed.selected_decal);
    const decal sel = d;
    float spacing = (float)ed_widgets[ED_W_DECAL_SPACING].value;
    if (step == 0) {
        d.x = p[0];
        d.z = p[1];
    } else {
        float l = dist(p[0], p[1], sel.x, sel.z);
        if (l > 0.0f) {
            // One spacing from the selected decal towards the pointer: size 2, spacing 1.5 and a
            // pointer at distance 10 place it 3 units away. A distance of zero keeps the old
            // position.
            d.x = sel.x + spacing * sel.size * (p[0] - sel.x) / l;
            d.z = sel.z + spacing * sel.size * (p[1] - sel.z) / l;
        }
    }
    float half = sel.size * spacing * 0.5f;
    switch (ed_widgets[ED_W_ORIENTATION].choice) {
    case 0: break;
    case 1: set_angle(&d, random_angle()); break;
    case 2: set_angle(&d, atan2f(sel.x - p[0], sel.z - p[1])); break;
    case 3: {
        // Chained decals join end to end. The joint is half a length behind the selected centre:
        // at (0, 0) with angle 0 and half = 1 it is (0, -1). For a pointer at (0, -5), step 0 puts
        // the new centre at z = -4, with its far end on the pointer; otherwise it goes to z = -2,
        // touching the joint.
        float bx = sel.x - sel.sin * half, bz = sel.z - sel.cos * half;
        set_angle(&d, atan2f(bx - p[0], bz - p[1]));
        d.x = (step == 0 ? p[0] : bx) + (step == 0 ? 1.0f : -1.0f) * d.sin * half;
        d.z = (step == 0 ? p[1] : bz) + (step == 0 ? 1.0f : -1.0f) * d.cos * half;
        break;
    }
    default: {
        float n[3];
        // Sampled at the position chosen above, so the angle follows the ground under the new
        // decal.
        terrain_normal_at(ed.ter, d.x, d.z, n);
        float l2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // The decal is turned along the horizontal part of the normal; a normal shorter than 1/32
        // gives no usable direction, so the angle is random.
        set_angle(&d, l2 >= 1.0f / 1024.0f ? atan2f(n[0], n[2]) : random_angle());
        break;
    }
    }
    if (!util_array_append(&ed.ter->decals, &d))
        return;
    // The new decal becomes the selection, so the next one is spaced and chained from it.
    ed.selected_decal = ed.ter->decals.count - 1;
    decal_insert(ed.ter, ed.selected_decal);
}

void ed_decal_paint(void)
{
    if (!decals_ready())
        return;
    float p[2], m = handle(), r = 0.5f * m;
    pointer_world(p);
    const decal *ref = dc(ed.selected_decal);
    for (int kind = 1; kind <= 2; kind++)
        for (int i = 0; i < ed.ter->decals.count; i++) {
            const decal *d = dc(i);
            float x = kind == 1 ? d->x : d->x - 4 * m * d->sin;
            float z = kind == 1 ? d->z : d->z - 4 * m * d->cos;
            // Decals hidden by the filter cannot be picked, and centres are tried before angle
            // handles, as with statues.
            if (counts(d, ref) && dist(p[0], p[1], x, z) < r) {
                ed.selected_decal = i;
                ed.drag_kind = kind;
                return;
            }
        }
    // With kind 0 the following drag lays further decals instead of moving one.
    ed.drag_kind = 0;
    ed_decal_place(0);
}

void ed_decal_drag(const float p[2])
{
    decal *d = decals_ready() ? dc(ed.selected_decal) : nullptr;
    if (!d)
        return;
    int i = ed.selected_decal;
    if (ed.drag_kind == 1) {
        if (fabsf(d->x - p[0]) >= 0.001f || fabsf(d->z - p[1]) >= 0.001f) {
            // The decal leaves the grid at its old position and enters it at the new one, so the
            // change must stay between the two calls.
            decal_remove(ed.ter, i);
            d->x = p[0];
            d->z = p[1];
            decal_insert(ed.ter, i);
        }
    } else if (ed.drag_kind == 2) {
        float a = atan2f(d->x - p[0], d->z - p[1]);
        if (fabsf(d->angle - a) >= 0.001f) {
            decal_remove(ed.ter, i);
            set_angle(d, a);
            decal_insert(ed.ter, i);
        }
    } else {
        float step = (float)ed_widgets[ED_W_DECAL_SPACING].value * d->size;
        float e = dist(p[0], p[1], d->x, d->z);
        if (ed_widgets[ED_W_ORIENTATION].choice == 3) {
            // When chaining, the distance to the trailing end also counts and the smaller one
            // decides, so spacing is measured from the joint.
            float e2 = dist(p[0], p[1], d->x - step * d->sin * 0.5f, d->z - step * d->cos * 0.5f);
            e = e2 < e ? e2 : e;
        }
        if (e > step)
            ed_decal_place(0);
    }
}

void ed_decal_erase(float radius)
{
    if (!decals_ready())
        return;
    float p[2];
    pointer_world(p);
    if (radius <= 0.0f)
        radius = 0.5f * handle();
    const decal *sel = dc(ed.selected_decal);
    decal ref;
    int have_ref = sel != nullptr;
    // The selected decal may itself be erased in the loop, so the filter compares against a copy.
    if (have_ref)
        ref = *sel;
    growable_array *a = &ed.ter->decals;
    // The index advances only past decals that are kept, since a removal moves the next one into
    // slot i.
    for (int i = 0; i < a->count;) {
        const decal *d = dc(i);
        if (!counts(d, have_ref ? &ref : nullptr) || dist(p[0], p[1], d->x, d->z) >= radius) {
            i++;
            continue;
        }
        // The grid entry goes first, while index i still names this decal.
        decal_remove(ed.ter, i);
        util_array_remove(a, i);
        // The selection follows its decal down as earlier ones disappear, and becomes -1 if that
        // decal is erased.
        if (i < ed.selected_decal)
            ed.selected_decal--;
        else if (i == ed.selected_decal)
            ed.selected_decal = -1;
    }
    if (ed.selected_decal == -1) {
        // The fallback is the last decal, or 0 for an empty array. The loop then prefers the last
        // one of the same kind as the erased selection, so painting goes on with the same look.
        ed.selected_decal = a->count > 0 ? a->count - 1 : 0;
        for (int i = a->count - 1; have_ref && i >= 0; i--)
            if (alike(dc(i), &ref)) {
                ed.selected_decal = i;
                break;
            }
    }
    // Removals shift the later indices, so the grid is rebuilt from the final array.
    decal_grid_rebuild(ed.ter);
}
