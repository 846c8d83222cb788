// Gradients: height profiles along an axis, used as paint targets.
#include <math.h>
#include <string.h>

#include "editor/ed.h"

// Keeps, evaluates and edits gradients. A profile is a list of (distance, height) points with a
// parallel list of segment types, where type k belongs to the stretch from point k to k + 1 and 1
// means a cubic curve; both lists must stay equally long. Painting values go from a world position
// to a distance, then through ed_gradient_profile to a height. The evaluators read the selected
// gradient, not one passed in, so the selection must be right before they are called. Distances
// are expected to rise from point to point.
static ed_gradient_point *pt(ed_gradient *g, int k)
{
    return (ed_gradient_point *)util_array_at(&g->points, k);
}

// A missing type entry counts as straight.
static int seg(ed_gradient *g, int k)
{
    const uint8_t *t = (const uint8_t *)util_array_at(&g->segment_types, k);
    return t && *t == 1;
}

// The segment before k then reaches to the next point and keeps its own type.
static void remove_point(ed_gradient *g, int k)
{
    util_array_remove(&g->points, k);
    util_array_remove(&g->segment_types, k);
}

// Inserts element at index k (0..count), moving later ones up; 1, or 0
// without memory (the table unchanged).
static int insert_at(growable_array *a, int k, const void *element)
{
    // Appending first makes the room and may move the items, so base is read afterwards and
    // element must not point into the table.
    if (k < 0 || k > a->count || !util_array_append(a, element))
        return 0;
    char *base = (char *)a->items;
    size_t es = (size_t)a->element_size;
    // count already includes the new slot: inserting at 1 into 3 elements makes count 4 and moves
    // 2 of them.
    memmove(base + (k + 1) * es, base + k * es, (a->count - 1 - k) * es);
    memcpy(base + k * es, element, es);
    return 1;
}

// Inserts a point and its segment type at k; 1, or 0 with both tables as before.
static int insert_point(ed_gradient *g, int k, float distance, float height, int type)
{
    ed_gradient_point p = {distance, height};
    uint8_t t = (uint8_t)type;
    if (!insert_at(&g->points, k, &p))
        return 0;
    if (!insert_at(&g->segment_types, k, &t)) {
        util_array_remove(&g->points, k);
        return 0;
    }
    return 1;
}

// Callers treat null as no selection. The pointer holds only until the gradient table grows.
ed_gradient *ed_gradient_selected(void)
{
    return (ed_gradient *)util_array_at(&ed.gradients, ed.selected_gradient);
}

// Appends at the end without sorting, so callers must add points in order of distance.
int ed_gradient_add_point(ed_gradient *g, float distance, float height, int curve)
{
    ed_gradient_point p = {distance, height};
    uint8_t type = curve == 1 ? 1 : 0;
    if (util_array_append(&g->points, &p) && util_array_append(&g->segment_types, &type))
        return 1;
    // If only one append worked, both tables are cut to the shorter length to keep them parallel.
    int n = g->points.count < g->segment_types.count ? g->points.count : g->segment_types.count;
    g->points.count = g->segment_types.count = n;
    return 0;
}

static float axis_length(const ed_gradient *g)
{
    return hypotf(g->end[0] - g->start[0], g->end[1] - g->start[1]);
}

// Makes the profile flat: height 0 at distance 0 and at the end of the axis.
void ed_gradient_reset_points(void)
{
    ed_gradient *g = ed_gradient_selected();
    if (!g)
        return;
    g->points.count = g->segment_types.count = 0;
    ed_gradient_add_point(g, 0, 0, 0);
    ed_gradient_add_point(g, axis_length(g), 0, 0);
    ed.selected_point = -1;
}

int ed_gradient_new(void)
{
    ed_gradient g;
    // Zeroed so that ed_gradient_free can be called even when an array was never set up.
    memset(&g, 0, sizeof g);
    g.start[0] = ed.centre[0];
    g.start[1] = ed.centre[1];
    g.end[0] = g.start[0] + 50;
    g.end[1] = g.start[1];
    // The index the new entry will have. It must be set before ed_gradient_reset_points, which
    // works on the selected gradient.
    ed.selected_gradient = ed.gradients.count;
    if (!util_array_init(&g.points, sizeof(ed_gradient_point)) ||
        !util_array_init(&g.segment_types, 1) || !util_array_append(&ed.gradients, &g)) {
        // Freed only on failure; after a successful append the table's entry owns both arrays.
        ed_gradient_free(&g);
        return -1;
    }
    ed_gradient_reset_points();
    return ed.selected_gradient;
}

// Slope at point k, for joining curves smoothly. The outer points take the slope of their only
// segment, and a curve next to a straight segment takes that one's slope. Between two curves it's
// the mean: 2 and 4 give 3.
float ed_gradient_slope_at(int k)
{
    ed_gradient *g = ed_gradient_selected();
    int n = g ? g->points.count : 0;
    if (n < 2)
        return 0.0f;
    auto sigma = [g](int i) {
        const ed_gradient_point *a = pt(g, i), *b = pt(g, i + 1);
        float d = b->distance - a->distance;
        // Two points at the same distance give slope 0 instead of a division by zero.
        return d != 0.0f ? (b->height - a->height) / d : 0.0f;
    };
    if (k < 1)
        return sigma(0);
    if (k >= n - 1)
        return sigma(n - 2);
    if (!seg(g, k - 1))
        return sigma(k - 1);
    if (!seg(g, k))
        return sigma(k);
    return (sigma(k - 1) + sigma(k)) * 0.5f;
}

// Cubic Hermite curve over segment k, with u from 0 to 1. The slopes are multiplied by the length
// because u, not distance, is the variable. Heights 0 and 10 with flat ends give 30 * 0.25 - 20 *
// 0.125 = 5 at u = 0.5.
float ed_gradient_curve_eval(int k, float u)
{
    ed_gradient *g = ed_gradient_selected();
    if (!g || k < 0 || k >= g->points.count)
        return 0.0f;
    const ed_gradient_point *a = pt(g, k);
    if (k >= g->points.count - 1)
        return a->height;
    const ed_gradient_point *b = pt(g, k + 1);
    float l = b->distance - a->distance;
    float f = ed_gradient_slope_at(k) * l, s = ed_gradient_slope_at(k + 1) * l;
    float dh = b->height - a->height;
    return a->height + f * u + (3 * dh - 2 * f - s) * u * u + (-2 * dh + f + s) * u * u * u;
}

// Height at distance x, held constant outside the points: with (0, 0) and (50, 20) joined by a
// straight segment, 25 gives 10 and 80 gives 20.
float ed_gradient_profile(float x)
{
    ed_gradient *g = ed_gradient_selected();
    int n = g ? g->points.count : 0;
    if (n == 0)
        return 0.0f;
    if (x < pt(g, 0)->distance)
        return pt(g, 0)->height;
    for (int k = 0; k + 1 < n; k++) {
        const ed_gradient_point *a = pt(g, k), *b = pt(g, k + 1);
        // The range excludes b, so a joint belongs to the segment that starts there and the
        // divisor can't be zero.
        if (a->distance <= x && x < b->distance) {
            float u = (x - a->distance) / (b->distance - a->distance);
            if (seg(g, k))
                return ed_gradient_curve_eval(k, u);
            return a->height + u * (b->height - a->height);
        }
    }
    return pt(g, n - 1)->height;
}

float ed_gradient_linear_value(float x, float z)
{
    ed_gradient *g = ed_gradient_selected();
    if (!g)
        return 0.0f;
    float ax = g->end[0] - g->start[0], az = g->end[1] - g->start[1], l = hypotf(ax, az);
    if (l <= 0.0f)
        return ed_gradient_profile(0.0f);
    // The dot product over the length projects the position onto the axis; sideways offset has no
    // effect.
    return ed_gradient_profile(((x - g->start[0]) * ax + (z - g->start[1]) * az) / l);
}

float ed_gradient_radial_value(float x, float z)
{
    ed_gradient *g = ed_gradient_selected();
    if (!g)
        return 0.0f;
    float ax = g->end[0] - g->start[0], az = g->end[1] - g->start[1], l = hypotf(ax, az);
    float vx = x - g->start[0], vz = z - g->start[1];
    // Behind the start, the part along the axis is removed and only the sideways distance counts.
    // With the axis along +x from the origin, (-30, 40) gives 40, while (30, 40) gives the full
    // 50.
    if (l > 0.0f && vx * ax + vz * az < 0.0f) {
        float along = (vx * ax + vz * az) / l;
        vx -= along * ax / l;
        vz -= along * az / l;
    }
    return ed_gradient_profile(hypotf(vx, vz));
}

int ed_gradient_copy(void)
{
    ed_gradient *src = ed_gradient_selected();
    if (!src) {
        ed.status = "No gradient selected";
        return 0;
    }
    // Kept because ed_gradient_new changes the selection.
    int from = ed.selected_gradient;
    if (ed_gradient_new() < 0)
        return 0;
    src = (ed_gradient *)util_array_at(&ed.gradients, from); // the table may have moved
    ed_gradient *g = ed_gradient_selected();
    float ax = src->end[0] - src->start[0], az = src->end[1] - src->start[1], l = hypotf(ax, az);
    // Shifts the copy 10 units sideways: an axis along +x gives (0, -10). An axis without length
    // has no side, so that copy stays in place.
    float ox = l > 0 ? 10 * az / l : 0, oz = l > 0 ? -10 * ax / l : 0;
    g->start[0] = src->start[0] + ox;
    g->start[1] = src->start[1] + oz;
    g->end[0] = src->end[0] + ox;
    g->end[1] = src->end[1] + oz;
    g->points.count = g->segment_types.count = 0;
    for (int k = 0; k < src->points.count; k++)
        ed_gradient_add_point(g, pt(src, k)->distance, pt(src, k)->height, seg(src, k));
    return 1;
}

static void set_type(ed_gradient *g, int k, int type)
{
    uint8_t *t = (uint8_t *)util_array_at(&g->segment_types, k);
    if (t)
        *t = (uint8_t)type;
}

// Samples the terrain along the axis, then thins the points in two passes. An axis without length
// leaves the profile empty.
void ed_gradient_set_from_terrain(void)
{
    ed_gradient *g = ed_gradient_selected();
    if (!g || !ed.ter)
        return;
    g->points.count = g->segment_types.count = 0;
    float l = axis_length(g), c = ed.ter->cell_size;
    int n = ed.ter->levels;
    if (l > 0.0f) {
        float ex = (g->end[0] - g->start[0]) / l, ez = (g->end[1] - g->start[1]) / l;
        // Stops short of the end, which gets its own sample: length 10 and cell size 4 give 0, 4,
        // 8 and 10.
        for (int i = 0; (float)i * c < l; i++) {
            float t = (float)i * c;
            ed_gradient_add_point(
                g, t, ed_height_at_level(n, g->start[0] + t * ex, g->start[1] + t * ez), 0);
        }
        ed_gradient_add_point(g, l, ed_height_at_level(n, g->end[0], g->end[1]), 0);
    }
    for (int k = 0; k < g->segment_types.count; k++)
        set_type(g, k, 1);
    // Removes points within 1/1024 of the line between their neighbours and makes the merged
    // segment straight. Going downwards, a removal shifts only points already handled.
    for (int k = g->points.count - 2; k >= 1; k--) {
        if (k + 1 >= g->points.count)
            continue;
        const ed_gradient_point *a = pt(g, k - 1), *p = pt(g, k), *b = pt(g, k + 1);
        float line = a->height + (p->distance - a->distance) / (b->distance - a->distance) *
                                     (b->height - a->height);
        if (fabsf(p->height - line) < 1.0f / 1024.0f) {
            remove_point(g, k);
            set_type(g, k - 1, 0);
        }
    }
    for (int k = g->points.count - 2; k >= 1; k--) {
        if (k + 1 >= g->points.count || !seg(g, k - 1) || !seg(g, k))
            continue;
        // Copied before the removal, which overwrites the slot.
        float d = pt(g, k)->distance, h = pt(g, k)->height;
        remove_point(g, k);
        if (fabsf(ed_gradient_profile(d) - h) >= 0.0625f) {
            // Too far from the curve without it: put it back.
            insert_point(g, k, d, h, 1);
        }
    }
    // The old index would now name a different point.
    ed.selected_point = -1;
}

// Must match handle() in ed_draw.cpp, or clicks no longer fit the rings drawn.
static float handle_size(void)
{
    float m = ed_span() * 0.01f;
    return m > 1.0f ? m : 1.0f;
}

static void select_point(ed_gradient *g, int k)
{
    ed.selected_point = k;
    ed_widgets[ED_W_SEGMENT_TYPE].choice = seg(g, k);
    // Shows the point's segment type in the panel; drag_kind 1 is what lets ed_gradient_edit_drag
    // move it.
    ed.drag_kind = 1;
}

// Selects the point under p, or inserts one at p when p lies strictly between two points in x. A
// new point takes the type of the segment it splits, so both halves stay alike.
void ed_gradient_edit_press(const float p[2])
{
    ed_gradient *g = ed_gradient_selected();
    if (!g)
        return;
    float r = 0.5f * handle_size();
    int n = g->points.count;
    for (int k = 0; k < n; k++) {
        float x = g->start[0] + pt(g, k)->distance, z = g->start[1] - pt(g, k)->height;
        if (hypotf(p[0] - x, p[1] - z) <= r) {
            select_point(g, k);
            return;
        }
    }
    ed.drag_kind = 0;
    for (int k = 1; k < n; k++) {
        if (g->start[0] + pt(g, k - 1)->distance < p[0] &&
            p[0] < g->start[0] + pt(g, k)->distance) {
            if (insert_point(g, k, p[0] - g->start[0], g->start[1] - p[1], seg(g, k - 1)))
                select_point(g, k);
            return;
        }
    }
}

// Rounds to the nearest multiple of g: 7.6 with 2.5 gives 7.5. A g of 0 turns snapping off.
static float snap_to(float v, float g) { return g != 0.0f ? floorf(v / g + 0.5f) * g : v; }

void ed_gradient_edit_drag(const float p[2])
{
    ed_gradient *g = ed_gradient_selected();
    int k = ed.selected_point;
    if (!g || ed.drag_kind != 1 || k < 0 || k >= g->points.count)
        return;
    float gran = (float)ed_widgets[ED_W_GRANULARITY].value;
    float x = snap_to(p[0] - g->start[0], gran), y = snap_to(g->start[1] - p[1], gran);
    int n = g->points.count;
    // The first and last points move only in height, so the profile keeps its extent.
    if (k == 0 || k == n - 1) {
        pt(g, k)->height = y;
    } else if (pt(g, k - 1)->distance < x && x < pt(g, k + 1)->distance) {
        pt(g, k)->distance = x;
        pt(g, k)->height = y;
    } else {
        // Reaching a neighbour's distance deletes the point and ends the drag, which keeps
        // distances strictly rising. Snapping counts: with a neighbour at 20 and steps of 5, a
        // pointer at 18 already does it.
        remove_point(g, k);
        ed.drag_kind = 0;
        ed.selected_point = -1;
    }
}

// True for a profile with no shape yet: at most two points, all at height 0. Placement uses it to
// decide whether the length may change.
int ed_gradient_flat(const ed_gradient *g)
{
    if (g->points.count > 2)
        return 0;
    for (int k = 0; k < g->points.count; k++)
        if (((const ed_gradient_point *)util_array_at(&g->points, k))->height != 0.0f)
            return 0;
    return 1;
}

// drag_kind 1 moves the start and 2 the end. While the profile is flat each end moves alone;
// afterwards moving the start carries the end along.
void ed_gradient_place_drag(const float p[2])
{
    ed_gradient *g = ed_gradient_selected();
    if (!g)
        return;
    int flat = ed_gradient_flat(g);
    if (ed.drag_kind == 1) {
        float dx = p[0] - g->start[0], dz = p[1] - g->start[1];
        g->start[0] = p[0];
        g->start[1] = p[1];
        if (!flat) {
            g->end[0] += dx;
            g->end[1] += dz;
        }
    } else if (ed.drag_kind == 2) {
        float dx = p[0] - g->start[0], dz = p[1] - g->start[1], l = hypotf(dx, dz);
        if (flat) {
            g->end[0] = p[0];
            g->end[1] = p[1];
        } else if (l > 0.0f && g->points.count > 0) {
            // Keeps the profile's length; onto the start itself the end stays.
            float last = pt(g, g->points.count - 1)->distance;
            // With a last distance of 50, a pointer offset of (6, 8) puts the end at (30, 40) from
            // the start.
            g->end[0] = g->start[0] + dx / l * last;
            g->end[1] = g->start[1] + dz / l * last;
        }
    }
}
