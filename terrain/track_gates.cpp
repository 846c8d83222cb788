// "timing_gates": starting gates, timing gates and the two lap lists.
//
// The file is a sequence of sections, each introduced by a word:
//   startinggate:  rows "[ x y z ] angle", at most 160
//   checkpoints:   rows "radius [ centre ] [ direction ]", at most 256
//   firstlap:      checkpoint indices, at most 256
//   normallap:     the same for every later lap
// A lap entry of 100000 + i names gate i without timing it. Only a file with
// gates and both laps holding at least one timed entry gives the track its
// timing gates; the starting gates stand either way.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/scan.h"
#include "platform/wenk_log.h"
#include "terrain/track.h"
#include "terrain/track_private.h"

namespace {

float wrap_angle(float angle)
{
    const float pi = 3.14159265f;
    if (angle >= -pi && angle <= pi)
        return angle;
    float f = (pi + angle) * 0.15915494f;
    return (f - floorf(f)) * 6.2831855f - pi;
}

// A gate's numbers: finite, its place on the terrain (riders stand there).
int start_gate_ok(const float v[4])
{
    if (!track_finite(v, 4) || !track_on_terrain(v[0], v[2]))
        return track_refuse_row("timing_gates", "a starting gate off the terrain or not a number");
    return 1;
}

int checkpoint_ok(const checkpoint *c)
{
    float v[7] = {c->radius,    c->post_a[0], c->post_a[1], c->post_a[2],
                  c->post_b[0], c->post_b[1], c->post_b[2]};
    if (!track_finite(v, 7) || !(c->radius >= 0) || !track_on_terrain(v[1], v[3]))
        return track_refuse_row("timing_gates", "a timing gate off the terrain or not a number");
    return 1;
}

// The starting gates; 0 when a damaged row ended the file.
int read_start_gates(stream *s)
{
    track_state *tr = &current_track;
    float x, y, z, a;
    while (tr->start_gate_count < TRACK_SLOTS &&
           fs_scanf(s, " [ %f %f %f ] %f ", &x, &y, &z, &a) == 4) {
        float v[4] = {x, y, z, a};
        if (!start_gate_ok(v))
            return 0;
        a = wrap_angle(a);
        start_gate *g = &tr->start_gates[tr->start_gate_count++];
        g->x = x;
        g->y = y;
        g->z = z;
        g->angle = a;
        g->statue = statue_add(x - 3.0f * sinf(a), y, z - 3.0f * cosf(a), a, "@startgate.rk",
                               "@startgate.ppm", "@startgate.shp");
    }
    return 1;
}

// The timing gates into cp; their count. *damaged is set when a damaged row
// ended the file.
int read_checkpoints(stream *s, checkpoint *cp, int *damaged)
{
    int n = 0;
    while (n < TRACK_MAX_CHECKPOINTS &&
           fs_scanf(s, "%f [ %f %f %f ] [ %f %f %f ] ", &cp[n].radius, &cp[n].post_a[0],
                    &cp[n].post_a[1], &cp[n].post_a[2], &cp[n].post_b[0], &cp[n].post_b[1],
                    &cp[n].post_b[2]) == 7) {
        if (!checkpoint_ok(&cp[n])) {
            *damaged = 1;
            break;
        }
        cp[n].flag = 0;
        n++;
    }
    return n;
}

// Reads lap entries into out; returns the entry count, *counted the timed ones.
int read_lap(stream *s, int *out, int *counted)
{
    int n = 0;
    *counted = 0;
    while (n < TRACK_MAX_LAP_ENTRIES && fs_scanf(s, "%d", &out[n]) == 1) {
        if (out[n] < TRACK_UNCOUNTED_GATE)
            (*counted)++;
        n++;
    }
    return n;
}

int normalise_entry(int e, int checkpoints)
{
    if (e < 0)
        return 0;
    int flag = e >= TRACK_UNCOUNTED_GATE ? TRACK_UNCOUNTED_GATE : 0;
    int index = e % TRACK_UNCOUNTED_GATE;
    if (index > checkpoints - 1)
        index = checkpoints - 1;
    return flag + index;
}

void clear_gates(track_state *tr)
{
    tr->checkpoint_count = 0;
    tr->first_lap_count = tr->normal_lap_count = 0;
    tr->first_lap_counted = tr->normal_lap_counted = 0;
    memset(tr->laps, 0, sizeof tr->laps);
}

} // namespace

void gate_file_load(const char *path)
{
    track_state *tr = &current_track;
    clear_gates(tr);
    stream *s = fs_open(path, "rb");
    if (!s)
        return;
    static checkpoint cp[TRACK_MAX_CHECKPOINTS];
    int laps[2 * TRACK_MAX_LAP_ENTRIES];
    int nfirst = 0, nnormal = 0, cfirst = 0, cnormal = 0, ncp = 0;
    char word[81] = "";
    int damaged = 0;
    if (fs_scanf(s, " %80s ", word) == 1 && !strcmp(word, "startinggate:")) {
        damaged = !read_start_gates(s);
        word[0] = 0;
        if (!damaged)
            fs_scanf(s, " %80s ", word);
    }
    if (strcmp(word, "checkpoints:") != 0) {
        fs_close(s);
        return;
    }
    ncp = read_checkpoints(s, cp, &damaged);
    word[0] = 0;
    if (!damaged && fs_scanf(s, " %80s ", word) == 1 && !strcmp(word, "firstlap:")) {
        nfirst = read_lap(s, laps, &cfirst);
        word[0] = 0;
        if (fs_scanf(s, " %80s ", word) == 1 && !strcmp(word, "normallap:"))
            nnormal = read_lap(s, laps + nfirst, &cnormal);
    }
    fs_close(s);
    for (int i = 0; i < nfirst + nnormal; i++)
        laps[i] = normalise_entry(laps[i], ncp);
    if (ncp == 0 || nfirst == 0 || nnormal == 0 || cfirst == 0 || cnormal == 0)
        return;
    memcpy(tr->checkpoints, cp, (size_t)ncp * sizeof *cp);
    tr->checkpoint_count = ncp;
    memcpy(tr->laps, laps, (size_t)(nfirst + nnormal) * sizeof *laps);
    tr->first_lap_count = nfirst;
    tr->normal_lap_count = nnormal;
    tr->first_lap_counted = cfirst;
    tr->normal_lap_counted = cnormal;
    if (track_hook.line_library_alloc)
        track_hook.line_library_alloc(cfirst + cnormal);
    if (wenk_debug_level() >= 1)
        wenk_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", ncp, nfirst,
                 nnormal);
}

static int write_gates(stream *s)
{
    const track_state *tr = &current_track;
    if (tr->start_gate_count > 0) {
        fs_printf(s, "startinggate:\n");
        for (int i = 0; i < tr->start_gate_count; i++) {
            const start_gate *g = &tr->start_gates[i];
            fs_printf(s, "[%f %f %f]", g->x, g->y, g->z);
            fs_printf(s, " %f\n", g->angle);
        }
    }
    if (tr->checkpoint_count > 0) {
        fs_printf(s, "checkpoints:\n");
        for (int i = 0; i < tr->checkpoint_count; i++) {
            const checkpoint *c = &tr->checkpoints[i];
            fs_printf(s, "%f ", c->radius);
            fs_printf(s, "[%f %f %f]", c->post_a[0], c->post_a[1], c->post_a[2]);
            fs_printf(s, " ");
            fs_printf(s, "[%f %f %f]", c->post_b[0], c->post_b[1], c->post_b[2]);
            fs_printf(s, "\n");
        }
    }
    if (tr->first_lap_count > 0) {
        fs_printf(s, "firstlap:\n");
        for (int i = 0; i < tr->first_lap_count; i++)
            fs_printf(s, "%d ", tr->laps[i]);
        fs_printf(s, "\n");
    }
    if (tr->normal_lap_count > 0) {
        fs_printf(s, "normallap:\n");
        for (int i = 0; i < tr->normal_lap_count; i++)
            fs_printf(s, "%d ", tr->laps[tr->first_lap_count + i]);
        fs_printf(s, "\n");
    }
    return 1;
}

int gate_file_save(const char *folder)
{
    return track_save_file(folder, "timing_gates", write_gates);
}
