// Loading the series table: every ".series" data file, its events, and the
// standings of the events already run.
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/scan.h"
#include "base/util_alloc.h"
#include "base/util_string.h"
#include "game/rules/series.h"
#include "platform/wenk_log.h"

// Fills series_tab from the ".series" names it is given. series_load_from empties the table, then
// hands the matching names one at a time to load_one, which parses the file, reads saved standings
// if there are any and has the round ranks worked out. The table's count moves on only when a file
// is accepted, so a refused file's slot is reused by the next one. Parsing runs strictly in file
// order, head first and then events, because the head gives the number of events to allocate and
// the number of entrants in a standings row.
series_table series_tab = {0, nullptr, SERIES_NONE, SERIES_NONE};

namespace {

// A quoted text of 1..1023 characters, or else one word of up to 1023.
int read_text(stream *s, char out[SERIES_TEXT_MAX + 1])
{
    // The width 1023 is a literal in both formats here, so it has to change together with
    // SERIES_TEXT_MAX, which sizes the callers' buffers.
    int r = fs_scanf(s, " \"%1023[^\"]", out);
    if (r == 1)
        return fs_getc(s) == '"'; // no closing quote: longer than a name may be
    if (r == 0)
        return 0; // an empty quoted text
    return fs_scanf(s, "%1023s", out) == 1;
}

// Fills the first SERIES_TABLE_POINTS entries in file order, best place first. Slots beyond them,
// if any, keep the zero that read_event's memset put there.
int read_points(stream *s, int points[TRACK_SLOTS])
{
    for (int i = 0; i < SERIES_TABLE_POINTS; i++) {
        if (fs_scanf(s, "%d", &points[i]) != 1)
            return 0;
        // Negative points are accepted. With the event count capped too, a total summed by
        // series_rank_rounds stays within SERIES_POINTS_LIMIT times SERIES_MAX_EVENTS either way.
        if (points[i] < -SERIES_POINTS_LIMIT || points[i] > SERIES_POINTS_LIMIT)
            return 0;
    }
    return 1;
}

// Returns 0 so that a parser can log the reason and fail in one return statement.
int refuse(const char *file, const char *why)
{
    wenk_log("Skipping series %s: %s\n", file, why);
    return 0;
}

// The match is case-sensitive and does not refuse: any other word, "novice" included, gives 2.
int skill_of(const char *word)
{
    if (strcmp(word, "Novice") == 0)
        return 0;
    if (strcmp(word, "Amateur") == 0)
        return 1;
    return 2;
}

int read_event(stream *s, const char *file, series_track_lookup tracks, series_event *e)
{
    char name[SERIES_TEXT_MAX + 1], dir[SERIES_TEXT_MAX + 1];
    // The event memory is not cleared by series_parse, so this is what zeroes the places and round
    // ranks of an event not yet run.
    memset(e, 0, sizeof *e);
    if (!read_text(s, name) || !read_text(s, dir))
        return refuse(file, "an event name or track does not read");
    // Without a lookup the track counts as missing, so a series with at least one event is
    // refused.
    e->track = tracks ? tracks(dir) : -1;
    if (e->track < 0) {
        wenk_log("Skipping series %s: track %.100s is not installed\n", file, dir);
        return 0;
    }
    if (wenk_debug_level() >= 1)
        wenk_log("  event %s (%s)\n", dir, name);
    // The name is read into a stack buffer, so the event must hold the interned text and not the
    // buffer. series_free_all accordingly leaves names alone.
    e->name = str_intern(name);
    if (fs_scanf(s, "%d %d", &e->minutes, &e->laps) != 2)
        return refuse(file, "an event's minutes and laps do not read");
    if (e->minutes < 0 || e->laps < 0)
        return refuse(file, "an event's minutes or laps are negative");
    // The points per place come first, then the points per round. A first round value of zero
    // marks an event that does not close a round.
    if (!read_points(s, e->place_points) || !read_points(s, e->round_points))
        return refuse(file, "a points table is short or out of range");
    if (wenk_debug_level() >= 1)
        wenk_log("  event %s (%s)\n", dir, name);
    return 1;
}

int read_head(stream *s, const char *file, series *out)
{
    char text[SERIES_TEXT_MAX + 1], skill[SERIES_TEXT_MAX + 1];
    if (!read_text(s, text))
        return refuse(file, "the name does not read");
    if (wenk_debug_level() >= 1)
        wenk_log("series %s (%s)\n", file, text);
    out->name = str_intern(text);
    if (fs_scanf(s, "%d %1023s", &out->robots, skill) != 2)
        return refuse(file, "the robot count and skill do not read");
    // Checked before the loop below uses the count to index the roster. The player is not counted
    // here and becomes entrant number robots, one past the last robot.
    if (out->robots < 0 || out->robots > SERIES_MAX_ROBOTS)
        return refuse(file, "the robot count is outside 0..159");
    out->robot_skill = skill_of(skill);
    for (int i = 0; i < out->robots; i++)
        if (fs_scanf(s, "%d", &out->roster[i]) != 1)
            return refuse(file, "a roster number does not read");
    if (fs_scanf(s, "%d", &out->event_count) != 1)
        return refuse(file, "the event count does not read");
    // Bounded here because series_parse sizes its allocation from this number.
    if (out->event_count < 0 || out->event_count > SERIES_MAX_EVENTS)
        return refuse(file, "the event count is out of range");
    return 1;
}

// 1 when the relative name stays inside the folders it was found in: its
// standings are written next to it in the per-user folder.
int name_stays_inside(const char *file)
{
    if (file[0] == '/' || file[0] == '\\')
        return 0;
    for (const char *p = file; *p;) {
        // Takes one path component at a time and refuses it only if it is exactly two dots:
        // "a/../b" fails, while "a..b" passes.
        size_t n = strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return 0;
        p += n;
        // Steps over the separator, but stays put on the terminator so that the loop ends there.
        p += *p != 0;
    }
    return 1;
}

// Opens, parses and reads the standings of one series file; 1 accepted.
int load_one(const char *file, series_track_lookup tracks, series *out)
{
    if (!name_stays_inside(file))
        return refuse(file, "the name leaves the data folders");
    char *at = fs_path_join("@", file);
    stream *s = at ? fs_open(at, "rb") : nullptr;
    free(at);
    if (!s)
        return 0;
    int ok = series_parse(s, file, tracks, out);
    fs_close(s);
    if (!ok)
        return 0;
    // sizeof counts the terminator as well. For "mx.series" this is 9 + 12 = 21 bytes, enough for
    // the 20 characters of "@mx.series_standings" and the final zero.
    size_t n = strlen(file) + sizeof "@_standings";
    out->standings_path = (char *)mem_alloc_or_die(n);
    snprintf(out->standings_path, n, "@%s_standings", file);
    stream *st = fs_open(out->standings_path, "rb");
    // With no standings file, completed keeps the zero from series_parse and the series starts at
    // its first event.
    if (st) {
        series_read_standings(st, out);
        fs_close(st);
    }
    // Ranks are not stored in the standings file, so they are derived again from the places just
    // read.
    series_rank_rounds(out);
    return 1;
}

} // namespace

int series_parse(stream *s, const char *file, series_track_lookup tracks, series *out)
{
    // The slot may be fresh memory or hold what a refused file left behind.
    memset(out, 0, sizeof *out);
    if (!read_head(s, file, out))
        return 0;
    out->events = (series_event *)mem_alloc_or_die((out->event_count > 0 ? out->event_count : 1) *
                                                   sizeof(series_event));
    for (int i = 0; i < out->event_count; i++) {
        if (!read_event(s, file, tracks, &out->events[i])) {
            // series_free_all visits accepted entries only, so a refused series has to release its
            // events here.
            free(out->events);
            out->events = nullptr;
            return 0;
        }
    }
    return 1;
}

// A row holds one 1-based place per entrant, robots in roster order and the player last. With two
// robots, "1 3 2" followed by "2 1" gives one completed event, because the second row is short.
int series_read_standings(stream *s, series *out)
{
    int entrants = out->robots + 1;
    out->completed = 0;
    for (int k = 0; k < out->event_count; k++) {
        series_event *e = &out->events[k];
        for (int m = 0; m < entrants; m++) {
            int place;
            if (fs_scanf(s, "%d", &place) != 1)
                return out->completed;
            // A place indexes the points tables: one outside the field
            // ends the standings here rather than being used.
            if (place < 1 || place > entrants) {
                wenk_log("Standings %s: place %d outside 1..%d, event %d and later not run\n",
                         out->standings_path ? out->standings_path : out->name, place, entrants,
                         k + 1);
                return out->completed;
            }
            // Kept 0-based in memory; series_write_standings adds the 1 back.
            e->places[m] = place - 1;
        }
        // Counted after the whole row has been read, so a row cut short leaves its event not run.
        out->completed++;
    }
    return out->completed;
}

// Also forgets the entered series, since its index refers to the list being freed.
void series_free_all(void)
{
    for (int i = 0; i < series_tab.count; i++) {
        free(series_tab.list[i].events);
        free(series_tab.list[i].standings_path);
    }
    free(series_tab.list);
    series_tab.list = nullptr;
    series_tab.count = 0;
    series_tab.entered = SERIES_NONE;
    series_tab.entered_event = SERIES_NONE;
}

int series_load_from(const char *const *names, series_track_lookup tracks)
{
    series_free_all();
    int files = 0;
    // Counts first, because the list is allocated once and not grown. Refused files merely leave
    // unused slots at its end.
    for (int i = 0; names && names[i]; i++)
        files += str_ends_with(names[i], ".series");
    series_tab.list = (series *)mem_alloc_or_die((files > 0 ? files : 1) * sizeof(series));
    for (int i = 0; names && names[i]; i++)
        if (str_ends_with(names[i], ".series") &&
            load_one(names[i], tracks, &series_tab.list[series_tab.count]))
            series_tab.count++;
    if (series_tab.count == 0) {
        free(series_tab.list);
        series_tab.list = nullptr;
    }
    // The result is 1 even when no series was accepted; the table's count tells that.
    return 1;
}
