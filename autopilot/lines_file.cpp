// Lines files ("ct03" text): reading at race set-up and writing back when
// learning is on. Counts from the file are bounded before anything is
// allocated, and a save goes through a temporary file renamed into place,
// so an interrupted write never loses the lines already learned.
#include <stdio.h>
#include <string.h>

#include "autopilot/autopilot.h"
#include "base/fs.h"
#include "base/scan.h"
#include "base/util_alloc.h"
#include "platform/wenk.h"

namespace {

// Moves the line library to and from a text file picked by track folder and skill. The text holds
// a header with the segment count, then for each segment the number of used slots, and for each of
// those nine integers followed by its sample rows. Set-up fills the library, thins it and has it
// planned; leaving saves it and empties it. Set-up starts by emptying without a save, so leave has
// to run first or newly learned lines are lost.
const char *const skill_files[AUTOPILOT_SKILLS] = {"lines_novice", "lines_amateur", "lines_expert"};

// Halves the statistics (keeping the averages) until they fit, then caps.
void keep_in_range(line_slot *s)
{
    // One pass with tests 100000 and sum_next 50000000 keeps the average of 500: tests become
    // 50000 and the sum 25000000. A single test can't be halved, so its sums stay put; the limit
    // of 16 passes ends the loop then and the caps below do the rest.
    for (int n = 0;
         n < 16 && (s->sum_after > LINE_SUM_CAP || s->tests >= 65536 || s->crashes > LINE_STAT_CAP);
         n++) {
        int h = s->tests / 2;
        if (h > 0) {
            s->sum_next = h * (s->sum_next / s->tests);
            s->sum_after = h * (s->sum_after / s->tests);
            s->tests = h;
        }
        s->crashes /= 2;
    }
    if (s->sum_next > LINE_SUM_CAP)
        s->sum_next = LINE_SUM_CAP;
    if (s->sum_after > LINE_SUM_CAP)
        s->sum_after = LINE_SUM_CAP;
    if (s->tests > LINE_STAT_CAP)
        s->tests = LINE_STAT_CAP;
    if (s->crashes > LINE_STAT_CAP)
        s->crashes = LINE_STAT_CAP;
}

int nonneg(int v) { return v < 0 ? 0 : v; }

int read_row(stream *s, line_sample *p)
{
    return fs_scanf(s, " [ %f %f %f ] %f %f ", &p->x, &p->y, &p->z, &p->speed, &p->roll) == 5;
}

int write_slot(stream *s, const line_slot *l)
{
    int ok =
        fs_printf(s, "%d %d %d %d %d %d %d %d %d\n", l->count, l->ticks_next, l->ticks_after,
                  l->tests, l->best_next, l->best_after, l->sum_next, l->sum_after, l->crashes);
    for (int i = 0; ok && i < l->count; i++) {
        const line_sample *p = &l->samples[i];
        ok = fs_printf(s, "[%f %f %f] %f %f\n", p->x, p->y, p->z, p->speed, p->roll);
    }
    return ok;
}

int write_library(stream *s, void *)
{
    int n = line_library_segments();
    int ok = fs_printf(s, "ct03 %d\n", n);
    for (int m = 0; ok && m < n; m++) {
        const line_slot *slots = line_library.slots + (size_t)m * LINE_SLOTS;
        // The reader needs the number of slots before the slots themselves, so the used ones are
        // counted first. Empty slots leave no trace, so a recording may come back at a different
        // index.
        int used = 0;
        for (int j = 0; j < LINE_SLOTS; j++)
            used += slots[j].count >= 1;
        ok = fs_printf(s, "%d\n", used);
        for (int j = 0; ok && j < LINE_SLOTS; j++)
            if (slots[j].count >= 1)
                ok = write_slot(s, &slots[j]);
    }
    return ok;
}

} // namespace

const char *lines_skill_file(int skill)
{
    return skill >= 0 && skill < AUTOPILOT_SKILLS ? skill_files[skill] : nullptr;
}

// Returns 0 when the stream can't be followed any further, which stops the whole load, and 1 when
// the next slot may be tried. A null slot has its rows read and dropped.
int lines_read_slot(stream *s, line_slot *slot)
{
    int v[9];
    if (fs_scanf(s, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                 &v[7], &v[8]) != 9)
        return 0;
    if (v[0] < 0 || v[0] > LINE_MAX_SAMPLES) {
        wenk_log("auto pilot: lines file slot with %d samples refused\n", v[0]);
        return 0;
    }
    line_sample skip;
    if (!slot) {
        for (int i = 0; i < v[0] && read_row(s, &skip); i++) {
        }
        return 1;
    }
    line_slot_empty(slot);
    if (v[0] > 0) {
        slot->samples = (line_sample *)mem_alloc_or_die((size_t)v[0] * sizeof(line_sample));
        int i = 0;
        while (i < v[0] && read_row(s, &slot->samples[i]))
            i++;
        // A recording cut short is dropped whole, so count never exceeds the rows really read.
        if (i < v[0]) {
            line_slot_empty(slot);
            return 1;
        }
    }
    slot->count = v[0];
    slot->ticks_next = nonneg(v[1]);
    slot->ticks_after = nonneg(v[2]);
    slot->tests = nonneg(v[3]);
    // Learning keeps the smaller of the old and new time, so a negative value clamped to 0 would
    // beat every real one.
    slot->best_next = v[4] < 0 ? LINE_NO_TIME : v[4];
    slot->best_after = v[5] < 0 ? LINE_NO_TIME : v[5];
    slot->sum_next = nonneg(v[6]);
    slot->sum_after = nonneg(v[7]);
    slot->crashes = nonneg(v[8]);
    slot->id = ++line_library.next_id;
    keep_in_range(slot);
    return 1;
}

// Expects an emptied library, as slots beyond those in the file are left as they are. A file that
// breaks off halfway still returns 1 and keeps the recordings read so far.
int lines_load_file(const char *name)
{
    int total = line_library_segments();
    if (total <= 0)
        return 0;
    stream *s = fs_open(name, "rb");
    if (!s)
        return 0;
    int n = -1;
    // Recordings are matched to segments by position alone, so a file with another segment count
    // is turned away.
    if (fs_scanf(s, "ct03 %d ", &n) != 1 || n != total) {
        fs_close(s);
        return 0;
    }
    int ok = 1;
    for (int m = 0; ok && m < total; m++) {
        int used = 0;
        if (fs_scanf(s, " %d ", &used) != 1)
            break;
        if (used < 0)
            used = 0;
        if (wenk_debug_level() >= 1)
            wenk_log("%d: %d\n", m, used);
        line_slot *slots = line_library.slots + (size_t)m * LINE_SLOTS;
        // Slots past LINE_SLOTS are still read, into nothing, to bring the stream to the next
        // segment's count.
        for (int j = 0; ok && j < used; j++)
            ok = lines_read_slot(s, j < LINE_SLOTS ? &slots[j] : nullptr);
    }
    fs_close(s);
    return 1;
}

// A failed save is said by the saver, with the file and the reason.
int lines_write_file(const char *name) { return fs_save(name, write_library, nullptr); }

int lines_save(const char *name)
{
    if (!line_library.learning || !name || line_library_segments() <= 0 ||
        !line_library.track_dir[0])
        return 0;
    char file[600];
    // snprintf returns the full length it wanted, so a path that doesn't fit is refused instead of
    // being cut to a different name.
    int n = snprintf(file, sizeof file, "@%s/%s", line_library.track_dir, name);
    if (n <= 0 || n >= (int)sizeof file)
        return 0;
    return lines_write_file(file);
}

// Saves once: the emptied library no longer holds the skill's lines, so a
// second leave (a race set-up that stopped early, then the quit) writes
// nothing over the file.
void autopilot_lines_leave(void)
{
    if (line_library.skill >= 0)
        lines_save(lines_skill_file(line_library.skill));
    line_library.skill = -1;
    line_library_empty();
}

int autopilot_lines_setup(const char *track_dir, int skill)
{
    line_library_empty();
    line_library.skill = lines_skill_file(skill) ? skill : -1;
    snprintf(line_library.track_dir, sizeof line_library.track_dir, "%s",
             track_dir ? track_dir : "");
    int read = 0;
    if (line_library.skill >= 0 && line_library_segments() > 0 && line_library.track_dir[0]) {
        char file[600];
        int n =
            snprintf(file, sizeof file, "@%s/%s", line_library.track_dir, lines_skill_file(skill));
        if (n > 0 && n < (int)sizeof file)
            read = lines_load_file(file);
    }
    if (autopilot_hook.loading_screen)
        autopilot_hook.loading_screen("Analyzing lines...");
    for (int m = 0; m < line_library.first && line_library.slots; m++)
        lines_prune_segment(line_library.slots + (size_t)m * LINE_SLOTS);
    // Race ticks start again at 0: stamps from the last race would hold
    // recordings back as if just picked.
    int n = line_library_segments() * LINE_SLOTS;
    for (int i = 0; i < n; i++)
        line_library.slots[i].tick_last_picked = -1000000;
    // Planning comes last, when pruning has emptied its slots and the pick stamps are reset.
    autopilot_plan_all();
    return read;
}
