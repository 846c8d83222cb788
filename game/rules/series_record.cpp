// Series results: round ranks, recording an event's places from the race
// that ended, and the standings file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/util_alloc.h"
#include "game/rules/cfg.h"
#include "game/rules/race.h"
#include "game/rules/series.h"
#include "platform/wenk_log.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/world_tick.h"

namespace {

// Turns a finished race into series places, ranks and a saved standings file. series_enter notes
// which series and event are about to be raced; series_record_event later checks that note, lists
// the riders in finishing order and passes them to series_record_places, which stores the places,
// advances completed and has the rounds ranked again. Places and ranks are 0-based in memory and
// places are 1-based in the file. Entrants 0 to robots - 1 follow the roster, and entrant number
// robots is the player. clamp_place keeps a stored place within the points tables.
int clamp_place(int p) { return p < 0 ? 0 : p >= TRACK_SLOTS ? TRACK_SLOTS - 1 : p; }

// Sort record for one entrant at the end of a round: the points summed over the round, and the
// place in the event that closes it.
struct round_entry {
    int entrant, total, place;
};

// Higher total first, then the better place in the closing event, then the
// lower entrant index.
int cmp_round(const void *a, const void *b)
{
    const round_entry *x = (const round_entry *)a, *y = (const round_entry *)b;
    if (x->total != y->total)
        return x->total > y->total ? -1 : 1;
    if (x->place != y->place)
        return x->place < y->place ? -1 : 1;
    // qsort does not keep equal items in order, so this last key is what makes the ranking
    // repeatable.
    return x->entrant - y->entrant;
}

void clear_entered(void)
{
    series_tab.entered = SERIES_NONE;
    series_tab.entered_event = SERIES_NONE;
}

} // namespace

// Recomputes from the first event, so it can be called again after each change. Say place points
// are 3, 2, 1, the second of two events closes the round, and the 0-based places are {0, 1, 2}
// then {1, 0, 2}. The totals are 5, 5 and 2; entrant 1 wins the tie with the better closing place,
// and the ranks become {1, 0, 2}.
void series_rank_rounds(series *s)
{
    int entrants = s->robots + 1;
    int totals[TRACK_SLOTS] = {0};
    round_entry order[TRACK_SLOTS];
    for (int k = 0; k < s->completed && k < s->event_count; k++) {
        series_event *e = &s->events[k];
        for (int m = 0; m < entrants; m++)
            totals[m] += e->place_points[clamp_place(e->places[m])];
        // The event does not close a round: its points stay in the totals and carry into the next
        // event.
        if (e->round_points[0] == 0)
            continue;
        for (int m = 0; m < entrants; m++)
            order[m] = {m, totals[m], e->places[m]};
        qsort(order, entrants, sizeof order[0], cmp_round);
        for (int r = 0; r < entrants; r++)
            e->round_ranks[order[r].entrant] = r;
        // The next round starts from zero.
        memset(totals, 0, sizeof totals);
    }
}

int series_record_places(series *s, const series_runner *order, int count)
{
    if (s->completed < 0 || s->completed >= s->event_count)
        return 0;
    int n = s->robots;
    series_event *e = &s->events[s->completed];
    // Entrants that do not appear in the order keep this value, the last place.
    for (int m = 0; m < TRACK_SLOTS; m++)
        e->places[m] = n;
    // Counts matched riders only, so strangers leave no gap. With roster {7, 12} and the order
    // player, "99", "7", the player gets 0, number 7 gets 1 and the absent 12 stays at 2.
    int counter = 0;
    for (int j = 0; j < count; j++) {
        int entrant = -1;
        if (order[j].player) {
            entrant = n;
        } else {
            char text[16];
            // Numbers are compared as text, so "07" does not match 7. A rider without a number
            // matches nobody.
            for (int i = 0; i < n && entrant < 0 && order[j].number; i++) {
                snprintf(text, sizeof text, "%d", s->roster[i]);
                if (strcmp(text, order[j].number) == 0)
                    entrant = i;
            }
        }
        if (entrant < 0)
            continue;
        // More matching riders than entrants (a number raced twice) must
        // not place anyone outside the field.
        e->places[entrant] = counter < n ? counter : n;
        counter++;
    }
    s->completed++;
    series_rank_rounds(s);
    return 1;
}

// Writes the layout series_read_standings expects: one line per completed event, with the player's
// place last.
int series_write_standings(stream *out, const series *s)
{
    for (int k = 0; k < s->completed; k++) {
        for (int m = 0; m <= s->robots; m++)
            if (!fs_printf(out, "%d ", s->events[k].places[m] + 1))
                return 0;
        if (!fs_puts(out, "\n"))
            return 0;
    }
    return 1;
}

static int write_standings(stream *out, void *s)
{
    return series_write_standings(out, (const series *)s);
}

int series_save_standings(const series *s)
{
    // Standings live in the per-user folder only. A failed save is said by
    // the saver; the series places stay in memory.
    const char *name = s->standings_path;
    // The path is null for a series that came from series_parse without load_one; that counts as
    // not saved.
    return name && name[0] == '@' && fs_save(name, write_standings, (void *)s);
}

void series_record_event(void)
{
    int index = series_tab.entered;
    if (index < 0 || index >= series_tab.count) {
        clear_entered();
        return;
    }
    series *s = &series_tab.list[index];
    // The series has moved on since it was entered, so these results would land in a different
    // event.
    if (s->completed != series_tab.entered_event) {
        clear_entered();
        return;
    }
    const standings_entry *list = race.results_final ? race_results : race_standings;
    int count = race.results_final ? race_results_count : race_standings_count;
    series_runner order[TRACK_SLOTS];
    int runners = 0;
    for (int j = 0; j < count && j < TRACK_SLOTS; j++) {
        rider *r = race_rider(list[j].slot);
        if (!r)
            continue;
        // A player left out of the order here is given last place by series_record_places.
        if (race_slot_kind(list[j].slot) == WORLD_KIND_LOCAL) {
            // The player is placed only by a clean finish, or by the results.
            if (race.results_final || (timing_check_finished(r) && race_cut_penalty(r) == 0))
                order[runners++] = {1, nullptr};
        } else {
            order[runners++] = {0, rider_number(r)};
        }
    }
    series_record_places(s, order, runners);
    // Cleared so that the same race is not recorded a second time.
    clear_entered();
    series_save_standings(s);
}

int series_enter(int index)
{
    if (index < 0 || index >= series_tab.count)
        return 0;
    const series *s = &series_tab.list[index];
    if (s->completed >= s->event_count)
        return 0;
    series_tab.entered = index;
    // Remembered so that series_record_event can tell whether this is still the next event to run.
    series_tab.entered_event = s->completed;
    return 1;
}

const char *series_entered_event_name(void)
{
    int index = series_tab.entered, event = series_tab.entered_event;
    if (index < 0 || index >= series_tab.count)
        return nullptr;
    const series *s = &series_tab.list[index];
    return event >= 0 && event < s->event_count ? s->events[event].name : nullptr;
}
