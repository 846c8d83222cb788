// The line library's storage: segments of 45 slots and the planned ids.
#include <stdlib.h>
#include <string.h>

#include "autopilot/autopilot.h"
#include "base/util_alloc.h"
#include "terrain/track.h"

// Keeps the recordings in one flat array, LINE_SLOTS per segment, with the first lap's segments
// ahead of those of the repeating lap. Segment numbers keep growing as laps go by, and lookups
// wrap them back onto the stored range. Each stored recording takes a new id from a running
// counter, so an id remembered by a rider stops matching once its slot is emptied or replaced.
// Slots own their samples on the heap.
line_library_state line_library = {nullptr, 0, 0, 0, -1, 0, "", {nullptr, nullptr, nullptr}};

// Leaves tick_last_picked alone, so the old stamp outlives the recording.
void line_slot_empty(line_slot *s)
{
    free(s->samples);
    s->samples = nullptr;
    s->count = 0;
    s->ticks_next = s->ticks_after = LINE_NO_TIME;
    s->best_next = s->best_after = LINE_NO_TIME;
    s->tests = s->sum_next = s->sum_after = s->crashes = 0;
    s->id = 0;
}

// The samples must not be the slot's own, since those are freed before the copy.
int line_slot_store(line_slot *s, const line_sample *samples, int count, int t1, int t2)
{
    line_slot_empty(s);
    if (count <= 0)
        return 0;
    s->samples = (line_sample *)mem_alloc_or_die((size_t)count * sizeof *samples);
    memcpy(s->samples, samples, (size_t)count * sizeof *samples);
    s->count = count;
    s->ticks_next = t1;
    s->ticks_after = t2;
    s->id = ++line_library.next_id;
    return 1;
}

int line_library_segments(void)
{
    return line_library.slots ? line_library.first + line_library.normal : 0;
}

int line_segment_wrap(int m)
{
    const line_library_state *L = &line_library;
    if (!L->slots || m < 0)
        return -1;
    if (m < L->first)
        return m;
    if (L->normal <= 0)
        return -1;
    // With first 5 and normal 4, segment 11 gives 5 + 6 % 4 = 7.
    return L->first + (m - L->first) % L->normal;
}

line_slot *line_segment_slots(int m)
{
    int s = line_segment_wrap(m);
    return s < 0 ? nullptr : line_library.slots + (size_t)s * LINE_SLOTS;
}

line_slot *line_find_id(int m, int id)
{
    line_slot *slots = line_segment_slots(m);
    // Empty slots carry id 0, so a search for 0 would find one of them.
    if (!slots || id == 0)
        return nullptr;
    for (int j = 0; j < LINE_SLOTS; j++)
        if (slots[j].id == id)
            return &slots[j];
    return nullptr;
}

void line_library_empty(void)
{
    int n = line_library_segments() * LINE_SLOTS;
    for (int i = 0; i < n; i++)
        line_slot_empty(&line_library.slots[i]);
}

int line_library_alloc(int segments)
{
    line_library_free();
    int f = current_track.first_lap_counted, n = current_track.normal_lap_counted;
    // A refusal leaves no library at all, since the old one is already freed.
    if (f <= 0 || n <= 0 || f + n != segments)
        return 0;
    line_library.first = f;
    line_library.normal = n;
    line_library.slots =
        (line_slot *)mem_alloc_or_die((size_t)segments * LINE_SLOTS * sizeof(line_slot));
    // Zeroed before line_library_empty, which frees each samples pointer.
    memset(line_library.slots, 0, (size_t)segments * LINE_SLOTS * sizeof(line_slot));
    line_library_empty();
    for (int t = 0; t < LINE_PLAN_TYPES; t++) {
        line_library.plan[t] = (int *)mem_alloc_or_die((size_t)segments * sizeof(int));
        memset(line_library.plan[t], 0, (size_t)segments * sizeof(int));
    }
    return 1;
}

// Never saves: the race set-up and the shutdown save the lines before the
// track goes (autopilot_lines_leave), and what is left here is emptied.
void line_library_free(void)
{
    // Has to run while slots and the counts still stand: without slots the segment count is 0 and
    // no samples would be freed.
    line_library_empty();
    free(line_library.slots);
    line_library.slots = nullptr;
    for (int t = 0; t < LINE_PLAN_TYPES; t++) {
        free(line_library.plan[t]);
        line_library.plan[t] = nullptr;
    }
    line_library.first = line_library.normal = 0;
}
