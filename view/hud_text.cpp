// HUD layout and texts: places, times, laps, gaps, the pitboard, lapping
// notices, the race title, the results rows and the overlay's lines.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/font.h"
#include "base/util_array.h"
#include "base/util_console.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "view/hud.h"

// Turns race state into places, times and strings for the HUD, and draws nothing itself. Lap
// figures start from the number of gates a rider has passed: the track's gate counts turn it into
// laps, and his gate ticks times SCENE_STEP turn laps and gaps into seconds. The pitboard, the
// lapping notices and the results all build on those lap, gap and slot helpers. hud_world supplies
// the standings, final results and display switches. Calls mostly just read state, but
// hud_info_lines also resets the frame-time extremes and raises the render maxima.
hud_race hud_world;

namespace {

// Returns -1 for an index outside the list or a list with no storage, and callers test for that as
// "no such gate time".
int gate_tick(const rider *r, int i)
{
    const growable_array &g = r->gate_ticks;
    if (i < 0 || i >= g.count || !g.items)
        return -1;
    return ((const int *)g.items)[i];
}

int first_lap(void) { return current_track.first_lap_count; }
int normal_lap(void) { return current_track.normal_lap_count; }
// Must be checked before any lap arithmetic, since normal_lap() is a divisor in hud_laps_of and
// hud_lapping_line.
int has_gates(void)
{
    return current_track.checkpoint_count > 0 && first_lap() > 0 && normal_lap() > 0;
}

// Tick of the lap line that completes lap n (gate drop for lap 0).
int lap_line_tick(const rider *r, int n)
{
    // With 5 gates in the first lap and 8 in the others, lap 1 ends at index 4 and lap 3 at 4 + 8
    // * 2 = 20.
    return n <= 0 ? sim_state.gate_drop_tick
                  : gate_tick(r, first_lap() - 1 + normal_lap() * (n - 1));
}

// Null for a slot out of range as well as for an empty one, so callers need a single test.
const rider *slot_rider(int slot)
{
    return slot >= 0 && slot < TRACK_SLOTS ? world_state.slot_riders[slot] : nullptr;
}

// An int of a value in range, else INT_MIN.
int int_or_min(double v) { return v >= (double)INT_MIN && v <= (double)INT_MAX ? (int)v : INT_MIN; }

} // namespace

void hud_place_elements(float w, float h, hud_layout *o)
{
    float k = h / HUD_H0;
    // The dial and the map are placed by their corners, already shifted by
    // (-1, +1) and (-1, 0) at their scales: the drawing adds no shift.
    o->tach = {w - 0.25f * k, -h + 0.25f * k, 0.25f * k};
    o->pitboard = {-w, -h, 0.667f * k};
    o->map = {w - 0.5f * k, h, 0.5f * k};
    // The title keeps a fixed scale of 0.1, while the other elements grow with the view height
    // through k.
    o->title = {0, 0, 0.1f};
    o->lean = {0, 0, k};
}

// Picks a cell in a 3 by 3 sheet, row by row: gear 5 gives column 2, row 1. Negative gears use
// cell 0, and gear 9 wraps round to it.
void hud_gear_cell(int gear, int *column, int *row)
{
    int g = gear < 0 ? 0 : gear;
    *column = g % 3;
    *row = (g / 3) % 3;
}

// The scale is centred on 8000 rpm: 0 rpm gives -135 degrees, 8000 gives 0 and 16000 gives 135.
float hud_needle_degrees(float rpm) { return (rpm * 0.000046875f - 0.375f) * 360; }

void hud_format_tenths(char *out, int size, float seconds)
{
    // The cast cuts off and does not round: 83.47 s becomes 834 tenths and prints as 1:23.4.
    int t = (int)(seconds * 10);
    snprintf(out, size, "%d:%02d.%d", t / 600, (t / 10) % 60, t % 10);
}

void hud_format_millis(char *out, int size, float seconds)
{
    int t = (int)(seconds * 1000);
    snprintf(out, size, "%d:%02d.%03d", t / 60000, (t / 1000) % 60, t % 1000);
}

// Counts completed laps. With 5 gates in the first lap and 8 in the others, 4 gates give 0, 5 to
// 12 give 1, and 13 give 2.
int hud_laps_of(int gates)
{
    if (!has_gates() || gates < first_lap())
        return 0;
    return (gates - first_lap()) / normal_lap() + 1;
}

int hud_rider_finished(rider *r)
{
    // An installed hook takes precedence over the rider's own finished flag.
    return scene_hook.check_finished ? scene_hook.check_finished(r) : r->finished;
}

// A negative n asks for the last completed lap. The result is 0 when the lap is not complete or
// one of its two line ticks is missing, so callers read 0 as "no time".
float hud_lap_time(const rider *r, int n)
{
    int done = hud_laps_of(r->gates_passed);
    if (n < 0)
        n = done;
    if (!has_gates() || n <= 0 || n > done)
        return 0;
    int a = lap_line_tick(r, n - 1), b = lap_line_tick(r, n);
    if (a == -1 || b == -1)
        return 0;
    return (float)(b - a) * SCENE_STEP;
}

// Starts at lap 2, because lap 1 runs from the gate drop and not from a lap line. Equal times keep
// the earlier lap; with no timed lap both the result and *lap are 0.
float hud_best_lap(const rider *r, int *lap)
{
    float best = 0;
    *lap = 0;
    for (int n = 2; n <= hud_laps_of(r->gates_passed); n++) {
        float t = hud_lap_time(r, n);
        if (t > 0 && (best == 0 || t < best))
            best = t, *lap = n;
    }
    return best;
}

float hud_last_lap(const rider *r)
{
    int n = hud_laps_of(r->gates_passed);
    return n >= 2 ? hud_lap_time(r, n) : 0;
}

// Compares entry i with the one ahead of it, or the leader with second place. The sign follows
// from other minus own: a follower gets a negative gap, the leader a positive one.
float hud_gap(const hud_standing *list, int count, int i)
{
    if (count < 2 || i < 0 || i >= count)
        return 0;
    const hud_standing &own = list[i], &other = list[i == 0 ? 1 : i - 1];
    const rider *a = slot_rider(own.slot), *b = slot_rider(other.slot);
    int t_own, t_other;
    if (own.gates == other.gates) {
        t_own = own.tick, t_other = other.tick;
    } else {
        if (!a || !b)
            return 0;
        // On different gate counts, the two are compared at the last gate both have passed: counts
        // of 12 and 15 use index 11.
        int g = (own.gates < other.gates ? own.gates : other.gates) - 1;
        t_own = gate_tick(a, g), t_other = gate_tick(b, g);
    }
    // Also rejects the -1 of a missing gate, as when one of the two has passed none.
    if (t_own < 1 || t_other < 1)
        return 0;
    return (float)(t_other - t_own) * SCENE_STEP;
}

void hud_pitboard_texts(const rider *r, int position, hud_pitboard *o)
{
    snprintf(o->number, HUD_TEXT, "%s", r->assets.number_text);
    float last, best;
    // hud_best_lap writes through this pointer, so it is needed although the board does not show
    // the lap number.
    int best_lap;
    if (world_state.time_trial) {
        snprintf(o->lap_position, HUD_TEXT, "P%d", position + 1);
        last = (float)world_state.trial_last_lap * SCENE_STEP;
        best = (float)world_state.trial_best_lap * SCENE_STEP;
    } else {
        // Shows the lap being ridden, one more than the laps completed; position counts from 0.
        snprintf(o->lap_position, HUD_TEXT, "L%d P%d", hud_laps_of(r->gates_passed) + 1,
                 position + 1);
        last = hud_last_lap(r);
        best = hud_best_lap(r, &best_lap);
    }
    snprintf(o->gap, HUD_TEXT, "%+.1f ",
             hud_gap(hud_world.standings, hud_world.standings_count, position));
    // Both parts start empty, so a missing last or best time simply drops out of the joined line.
    char a[48] = "", b[48] = "", t[32];
    if (last > 0) {
        hud_format_tenths(t, sizeof t, last);
        snprintf(a, sizeof a, "Last - %s ", t);
    }
    if (best > 0) {
        hud_format_tenths(t, sizeof t, best);
        snprintf(b, sizeof b, "Best - %s", t);
    }
    snprintf(o->times, HUD_TEXT, "%s%s", a, b);
}

// Lists riders higher in the standings who are coming up behind this one on the track, each with
// his delay. Returns 1 when at least one was written.
int hud_lapping_line(int position, char *out, int size)
{
    out[0] = 0;
    int count = hud_world.standings_count, c = normal_lap();
    if (count < 2 || position < 0 || position >= count || !has_gates())
        return 0;
    const rider *me = slot_rider(hud_world.standings[position].slot);
    if (!me)
        return 0;
    int e = me->gates_passed, used = 0;
    for (int j = 0; j < position; j++) {
        const rider *o = slot_rider(hud_world.standings[j].slot);
        if (!o)
            continue;
        int d = o->gates_passed;
        // No notice before this rider has completed his first lap, nor for a rider with no more
        // gates than he has.
        if (e < first_lap() || e >= d)
            continue;
        // Goes back from the other rider's latest gate by the fewest whole laps that reach a gate
        // this rider has passed. With c = 8, e = 25 and d = 30, that is one lap: g = 21, set
        // against the other's index 29.
        int g = d - c * ((d - e - 1) / c + 1) - 1;
        int mine = gate_tick(me, g), theirs = gate_tick(o, d - 1);
        if (mine < 0 || theirs < mine)
            continue;
        // Skips the pair when this rider's latest gate came more than 15 seconds after the shared
        // one, so old crossings raise no notice.
        if ((float)(gate_tick(me, e - 1) - mine) * SCENE_STEP > 15)
            continue;
        float delay = (float)(theirs - mine) * SCENE_STEP;
        if (delay > 3)
            continue;
        int n = snprintf(out + used, size - used, " %.5s (%.1f) ", o->assets.number_text, delay);
        // An entry that does not fit is cut off at the previous end, so the line never shows half
        // a notice.
        if (n < 0 || n >= size - used) {
            out[used] = 0;
            break;
        }
        used += n;
    }
    return out[0] != 0;
}

int hud_title_texts(float t, char *name, char *length, int size, float *alpha)
{
    // Written as a negation so that a NaN time also counts as over. The outputs are then left
    // untouched.
    if (!(t < 3))
        return 0;
    snprintf(name, size, "%s", hud_world.title ? hud_world.title : "");
    int minutes = (int)lroundf((float)hud_world.length_ticks * SCENE_STEP / 60);
    if (hud_world.length_ticks == 0)
        snprintf(length, size, "%d laps", hud_world.laps);
    else if (hud_world.laps == 0)
        snprintf(length, size, "%d minutes", minutes);
    else
        snprintf(length, size, "%d minutes + %d laps", minutes, hud_world.laps);
    // Full opacity until 2 seconds, then a linear fade: t = 2.5 gives 0.5.
    float a = 3 - t;
    *alpha = a < 0 ? 0 : a > 1 ? 1 : a;
    return 1;
}

// Takes the ground normal into the frame's own axes and measures its angle from the frame's y
// axis, so the lean is relative to the slope under the bike and not to the horizon.
float hud_lean_angle(const rider *r)
{
    if (!current_terrain)
        return 0;
    dBodyID f = r->rider_bodies[RIDER_FRAME];
    const dReal *p = dBodyGetPosition(f);
    float n[3];
    terrain_normal_at(current_terrain, (float)p[0], (float)p[2], n);
    dVector3 b;
    dBodyVectorFromWorld(f, n[0], n[1], n[2], b);
    return atan2f((float)b[0], (float)b[1]);
}

void hud_lean_arc(float a, float *start, float *end, int *red)
{
    const float pi = 3.14159265f;
    *red = fabsf(a) > 0.6283f;
    // The arc starts at the leaning end and stops at the upright mark, spanning |a|: 0.5 runs from
    // about -1.07 to -1.57, and -0.5 from 1.57 to 1.07.
    if (a >= 0)
        *start = a - pi / 2, *end = -pi / 2;
    else
        *start = pi / 2, *end = pi / 2 + a;
}

int hud_result_rows(int viewed_slot, hud_result_row *rows, int max)
{
    const hud_standing *list = hud_world.results_final ? hud_world.results : hud_world.standings;
    int count = hud_world.results_final ? hud_world.results_count : hud_world.standings_count,
        n = 0;
    for (int i = 0; i < count && n < max; i++) {
        // A bad slot reads entry 0 just to keep the index in range; the test below then drops the
        // row.
        rider *r =
            world_state
                .slot_riders[list[i].slot >= 0 && list[i].slot < TRACK_SLOTS ? list[i].slot : 0];
        if (list[i].slot < 0 || list[i].slot >= TRACK_SLOTS || !r || !hud_rider_finished(r))
            continue;
        hud_result_row &w = rows[n];
        w.slot = list[i].slot;
        w.grey = list[i].slot == viewed_slot ? 1 : 0.75f;
        // Alternates on rows written, not on list entries, so skipped riders do not break the
        // striping.
        w.bar = n % 2 == 1;
        snprintf(w.number, HUD_TEXT, "%3s", r->assets.number_text);
        snprintf(w.laps, HUD_TEXT, "L%d", hud_laps_of(list[i].gates));
        // The gap is to the entry above in the list, even if that rider has no row. The first
        // entry is set to 0 because hud_gap would return its lead.
        float gap = i == 0 ? 0 : hud_gap(list, count, i);
        w.gap[0] = 0;
        if (gap < 0)
            snprintf(w.gap, HUD_TEXT, "%7.3f", -gap);
        int lap;
        float best = hud_best_lap(r, &lap);
        w.best[0] = w.best_lap[0] = 0;
        if (lap > 0) { // lap 1 never counts: a one-lap race shows no best lap
            hud_format_millis(w.best, HUD_TEXT, best);
            snprintf(w.best_lap, HUD_TEXT, "(%d)", lap);
        }
        n++;
    }
    return n;
}

// The heads are drawn at half size: their columns, given at that size as 0,
// 4, 8.5, 19, 29 and 34, are halved here.
const hud_result_head hud_result_heads[HUD_RESULT_COLUMNS] = {
    {"No.", 0, 2},       {"Lap", 2, 4.25f}, {"Gap", 4.25f, 9.5f}, {"Best Time", 9.5f, 14.5f},
    {"BLap", 14.5f, 17},
};

// The number is centred under its head; the other values end at 4.25, 9,
// 14.5 and 17, where their heads' columns end, so each stands under its
// head and inside the bar.
void hud_result_layout(const hud_result_row *row, hud_result_cells *out)
{
    // The first entry is a filler, since the number column is centred and not right-aligned.
    static const float right[HUD_RESULT_COLUMNS] = {0, 4.25f, 9, 14.5f, 17};
    const char *texts[HUD_RESULT_COLUMNS] = {row->number, row->laps, row->gap, row->best,
                                             row->best_lap};
    for (int c = 0; c < HUD_RESULT_COLUMNS; c++) {
        float w = text_width(texts[c]) * 0.5f;
        const hud_result_head &h = hud_result_heads[c];
        // A number 1 wide spans 0.5 to 1.5 under its head at 0 to 2; a lap text 1 wide spans 3.25
        // to 4.25.
        out->x0[c] = c == 0 ? (h.x0 + h.x1 - w) / 2 : right[c] - w;
        out->x1[c] = out->x0[c] + w;
    }
}

// Works from the final results alone; before them the total is empty and no line is written.
int hud_penalty_lines(char *total, int size, char lines[][HUD_TEXT], int max)
{
    total[0] = 0;
    if (!hud_world.results_final || hud_world.results_count <= 0)
        return 0;
    char t[32];
    hud_format_millis(t, sizeof t,
                      (float)(hud_world.results[0].tick - sim_state.gate_drop_tick) * SCENE_STEP);
    snprintf(total, size, "Total Race Time: %s", t);
    int n = 0;
    for (int i = 0; i < hud_world.results_count && n < max; i++) {
        const hud_standing &e = hud_world.results[i];
        const rider *r = slot_rider(e.slot);
        if (!r)
            continue;
        int own = gate_tick(r, r->gates_passed - 1);
        // A result tick later than the rider's own last gate tick means time was added. The
        // difference is the penalty printed, so equal ticks give no line.
        if (own < 0 || own >= e.tick)
            continue;
        char laps[HUD_TEXT] = "";
        // Laps lost are those ridden minus those credited in the result, and the phrase is left
        // out when there are none.
        int lost = hud_laps_of(r->gates_passed) - hud_laps_of(e.gates);
        if (lost > 0)
            snprintf(laps, sizeof laps, "%d %s ", lost, lost == 1 ? "lap" : "laps");
        snprintf(lines[n++], HUD_TEXT, "%3s penalized %s%.2f seconds for cutting track",
                 r->assets.number_text, laps, (float)(e.tick - own) * SCENE_STEP);
    }
    return n;
}

int hud_info_lines(char lines[][HUD_TEXT], int max)
{
    int n = 0;
    if (hud_world.draw_fps && n < max) {
        float worst = hud_world.frame_time_max ? *hud_world.frame_time_max : 0;
        // Uses the longest frame since the last call, so the figure is the worst rate: 0.02 s
        // shows 50.
        snprintf(lines[n++], HUD_TEXT, "FPS - %d", worst > 0 ? int_or_min(1.0 / worst) : 0);
        // Restarts the measuring period: 0 lets the next frame set the maximum, and 1 second does
        // the same for any shorter minimum.
        if (hud_world.frame_time_max)
            *hud_world.frame_time_max = 0;
        if (hud_world.frame_time_min)
            *hud_world.frame_time_min = 1.0f;
    }
    if (hud_world.draw_time && n < max) {
        // Ticks before the gate drop are held at 0, so the clock does not run backwards.
        int ticks = sim_state.tick - sim_state.gate_drop_tick;
        int t = (int)((float)(ticks > 0 ? ticks : 0) * SCENE_STEP * 10);
        snprintf(lines[n++], HUD_TEXT, "Time - %d:%02d.%d ", t / 600, (t / 10) % 60, t % 10);
    }
    int own = world_state.own_slot;
    if (hud_world.draw_ping && world_state.online && own >= 0 && own < TRACK_SLOTS && n < max)
        snprintf(lines[n++], HUD_TEXT, "Ping - %dms (%dms offset)",
                 int_or_min((double)hud_world.ping_ticks * SCENE_STEP * 1000),
                 int_or_min(((double)hud_world.server_tick_estimate - sim_state.tick) * SCENE_STEP *
                            1000));
    if (hud_world.render_stats) {
        render_stats &s = scene_stats;
        int *pairs[6][2] = {
            {&s.ground_polygons, &s.ground_polygons_max},
            {&s.model_triangles, &s.model_triangles_max},
            {&s.billboards, &s.billboards_max},
            {&s.decals, &s.decals_max},
            {&s.texture_changes, &s.texture_changes_max},
            {&s.shader_changes, &s.shader_changes_max},
        };
        static const char *const names[6] = {"Ground polygons", "Model polygons",
                                             "Billboards",      "Decals",
                                             "Texture Changes", "Shader Changes"};
        // The vertex count has no line of its own, but its maximum is kept up to date here.
        if (s.model_vertices > s.model_vertices_max)
            s.model_vertices_max = s.model_vertices;
        for (int i = 0; i < 6 && n < max; i++) {
            if (*pairs[i][0] > *pairs[i][1])
                *pairs[i][1] = *pairs[i][0];
            snprintf(lines[n++], HUD_TEXT, "%s - %d max=%d", names[i], *pairs[i][0], *pairs[i][1]);
        }
    }
    const console_ring &c = util_console;
    for (int i = 0; i < c.notice_count && n < max; i++) {
        // The second modulo brings a negative index back into the ring: next 2 with 3 notices
        // starts at -1, which becomes the last line.
        int k = ((c.next - c.notice_count + i) % CONSOLE_LINES + CONSOLE_LINES) % CONSOLE_LINES;
        snprintf(lines[n++], HUD_TEXT, "%s", c.lines[k]);
    }
    return n;
}
