// The Points Series pages: the list of series, 20 to a page, and one
// series with its next event and standings table.
#include "game/ui/menu.h"

#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/font.h"
#include "game/rules/cfg.h"
#include "game/rules/race.h"
#include "game/rules/series.h"
#include "game/rules/setup.h"

// Shows the list of points series and, for the one picked, its events and standings. menu_series
// carries the state between the pages: page selects the part of the list, and shown is the index
// that the series page looks up again on each use. fill_rows must run before rows are tested,
// since a null label is what hides an entry. An event is started from the series' own line-up,
// time, laps and skill, and entering it also marks the series as entered, which practice does not.
// The standings are computed afresh from the stored results whenever they are drawn.
enum {
    SL_PREV = 1,
    SL_FIRST,
    SL_NEXT = SL_FIRST + MENU_PAGE_ROWS,
    SS_ENTER = 1,
    SS_PRACTICE,
    SS_RESET,
    SS_LAST = SS_RESET,
    // Eight round columns of 6 units start at 6 and end at 54, inside the 57-unit bar.
    BAND_ROUNDS = 8,
};

series_list_state menu_series = {0, 0};

static widget_item list_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget_item prev_item = {"Prev Page", {-1, -1, -1, -1}};
static widget_item next_item = {"Next Page", {-1, -1, -1, -1}};
static widget_item series_items[MENU_PAGE_ROWS];
static widget_item series_back = {"Back to Points Series List", {-1, -1, -1, -1}};
static widget_item enter_item = {"Enter Next Event", {-1, -1, -1, -1}};
static widget_item practice_item = {"Practice Next Event", {-1, -1, -1, -1}};
static widget_item reset_item = {"Reset Points", {-1, -1, -1, -1}};
static widget_rect *list_rows[SL_NEXT + 2];
static widget_rect *series_rows[SS_LAST + 2];

static int last_page(void)
{
    // Whole pages before the last entry: 40 series at 20 a page give 39 / 20 = 1, the second page.
    // An empty table gives 0.
    int last = (series_tab.count - 1) / MENU_PAGE_ROWS;
    return last > 0 ? last : 0;
}

// The rows follow the series table, which start-up builds after the menus.
static void fill_rows(void)
{
    // A reference, so the clamped page is stored back; turn_page relies on this after stepping by
    // one.
    int &page = menu_series.page;
    page = page < 0 ? 0 : page > last_page() ? last_page() : page;
    for (int i = 0; i < MENU_PAGE_ROWS; i++) {
        int k = page * MENU_PAGE_ROWS + i;
        series_items[i].label = k < series_tab.count ? series_tab.list[k].name : nullptr;
    }
}

void menu_series_reset(void)
{
    menu_series.page = menu_series.shown = 0;
    fill_rows();
}

// Null when the index is outside the table, as with an empty one. Callers must check before using
// the result.
static const series *shown_series(void)
{
    int k = menu_series.shown;
    return k >= 0 && k < series_tab.count ? &series_tab.list[k] : nullptr;
}

widget_rect *const *menu_rows_series_list(void)
{
    list_rows[0] = &list_back.rect;
    list_rows[SL_PREV] = &prev_item.rect;
    for (int i = 0; i < MENU_PAGE_ROWS; i++)
        list_rows[SL_FIRST + i] = &series_items[i].rect;
    list_rows[SL_NEXT] = &next_item.rect;
    list_rows[SL_NEXT + 1] = nullptr;
    return list_rows;
}

// A row the highlight may rest on: Prev and Next only where drawn, entries
// only where there is a series.
static int list_row_shown(int row)
{
    if (row == SL_PREV)
        return menu_series.page > 0;
    if (row == SL_NEXT)
        return menu_series.page < last_page();
    if (row >= SL_FIRST && row < SL_NEXT)
        return series_items[row - SL_FIRST].label != nullptr;
    // The back row is always shown, so a walk upwards comes to rest there at the latest.
    return row == 0;
}

// Moves off a hidden row in direction d; stays at from when none is left.
static void skip_hidden(int from, int d)
{
    int row = menu.row;
    // With five series on a single page, the entries are rows 2 to 6. Down from 6 walks over the
    // empty rows and the hidden Next at 22, runs off at 23 and falls back to 6.
    while (row >= 0 && row <= SL_NEXT && !list_row_shown(row))
        row += d;
    menu.row = row >= 0 && row <= SL_NEXT ? row : from;
}

void menu_draw_series_list(void)
{
    widget_cursor c;
    widget_scale s;
    fill_rows();
    menu_page_begin("Points Series", &list_back, &c, &s);
    widget_translate(&c, 0.33f, -2);
    // Prev and Next exist only where there is a page to turn to.
    int prev = list_row_shown(SL_PREV), next = list_row_shown(SL_NEXT);
    // Clears the area left from an earlier draw, so a button no longer on screen has no stale
    // rectangle.
    if (!prev)
        widget_rect_clear(&prev_item.rect);
    if (!next)
        widget_rect_clear(&next_item.rect);
    menu_draw_paged_list(prev ? &prev_item : nullptr, series_items, next ? &next_item : nullptr,
                         SL_FIRST, &c, &s);
    widget_end();
}

// Turning forwards to the last page hides Next, so the highlight moves up to the last entry.
// Turning back to the first page hides Prev, so it moves down to the first entry.
static void turn_page(int d)
{
    menu_series.page += d;
    fill_rows();
    // The page turned may hide the row the highlight was on.
    skip_hidden(menu.row, d > 0 ? -1 : 1);
}

void menu_key_series_list(int key)
{
    fill_rows();
    // The row before the move gives the direction for skipping hidden rows and is the place to
    // return to if none is found.
    int from = menu.row;
    if (menu_move_row(key, 0, SL_NEXT)) {
        skip_hidden(from, menu.row < from ? -1 : 1);
        return;
    }
    int row = menu.row;
    if (row == 0) {
        if (widget_button_activated(&list_back, key))
            menu_open(MENU_MAIN);
    } else if (row == SL_PREV) {
        if (list_row_shown(row) && widget_button_activated(&prev_item, key))
            turn_page(-1);
    } else if (row == SL_NEXT) {
        if (list_row_shown(row) && widget_button_activated(&next_item, key))
            turn_page(1);
    } else if (row >= SL_FIRST && row < SL_NEXT) {
        widget_item *e = &series_items[row - SL_FIRST];
        // On the second page, row 5 is series 20 + 5 - 2 = 23.
        int k = menu_series.page * MENU_PAGE_ROWS + row - SL_FIRST;
        if (e->label && k < series_tab.count && widget_button_activated(e, key)) {
            menu_series.shown = k;
            menu_open(MENU_SERIES);
        }
    }
}

// Returns 1 once the event is started. It returns 0, with the track choice and connection
// untouched, when there is no series, no event is left or no line-up could be made.
int series_start_event(void)
{
    const series *s = shown_series();
    if (!s || s->completed < 0 || s->completed >= s->event_count)
        return 0;
    // completed counts the finished events and so is also the index of the next one.
    const series_event *e = &s->events[s->completed];
    static_assert((int)TRACK_SLOTS == (int)TRACK_SLOTS, "one gate kind per series entrant");
    int kinds[TRACK_SLOTS];
    if (!series_gate_kinds(s, kinds))
        return 0;
    // A track outside the choice list leaves the current track selected.
    if (e->track >= 0 && e->track < cfg_track.count)
        cfg_track.index = e->track;
    menu_leave_for_race();
    // Time is scaled as for a new race: 10 minutes become 76800. The skill is the series' own, not
    // the menu setting.
    if (menu_hook.race_reset)
        menu_hook.race_reset(kinds, 0, cfg_record.index, e->minutes * 60 * 128, e->laps,
                             s->robot_skill);
    return 1;
}

widget_rect *const *menu_rows_series(void)
{
    series_rows[0] = &series_back.rect;
    series_rows[SS_ENTER] = &enter_item.rect;
    series_rows[SS_PRACTICE] = &practice_item.rect;
    series_rows[SS_RESET] = &reset_item.rect;
    series_rows[SS_LAST + 1] = nullptr;
    return series_rows;
}

void menu_key_series(int key)
{
    if (menu_move_row(key, 0, SS_LAST))
        return;
    int row = menu.row;
    series *s = (series *)shown_series();
    if (row == 0) {
        if (widget_button_activated(&series_back, key))
            menu_open(MENU_SERIES_LIST);
    } else if (row == SS_ENTER) {
        // Its event is being raced: a second entry would record it twice.
        if (!widget_button_activated(&enter_item, key) || series_tab.entered == menu_series.shown)
            return;
        // The menu closes even if no event can be started, but the series is marked as entered
        // only after a successful start.
        menu_open(MENU_NONE);
        if (series_start_event())
            series_enter(menu_series.shown);
    } else if (row == SS_PRACTICE) {
        if (widget_button_activated(&practice_item, key)) {
            menu_open(MENU_NONE);
            series_start_event();
        }
    } else if (row == SS_RESET) {
        // Resetting the count is enough: the totals stop at completed, so the stored results of
        // earlier events no longer count.
        if (s && widget_button_activated(&reset_item, key))
            s->completed = 0;
    }
}

// Fills out with one entry per robot plus the player, whose entrant number is s->robots, and
// returns that count. out must have room for all of them.
int menu_series_standings(const series *s, int last_event, series_standing *out)
{
    int totals[TRACK_SLOTS], latest[TRACK_SLOTS];
    series_totals(s, last_event, totals, latest);
    int n = s->robots + 1;
    for (int m = 0; m < n; m++)
        out[m] = {m, totals[m], latest[m]};
    // Ordered by total, then by latest rank, then by entrant number. The last makes ties definite,
    // since qsort does not keep equal entries in order.
    qsort(out, n, sizeof out[0], series_cmp_standings);
    return n;
}

// Writes one cell: the points of a finished round and the places behind them. Places are stored
// from 0 and shown from 1, so 15 points from places 2 and 0 read "15 (3-1)". The result is
// snprintf's, the full length even where the text was cut to cap.
int menu_series_round_text(const series *s, int start, int closer, int entrant, char *out, int cap)
{
    const series_event *e = &s->events[closer];
    int done = s->completed, events = closer - start + 1;
    if (closer < done) {
        // A rank outside the points table earns 0.
        int r = e->round_ranks[entrant];
        int pts = r >= 0 && r < TRACK_SLOTS ? e->round_points[r] : 0;
        const int *p0 = &s->events[start].places[entrant];
        if (events == 2)
            return snprintf(out, cap, "%d (%d-%d)", pts, p0[0] + 1, e->places[entrant] + 1);
        if (events == 3)
            return snprintf(out, cap, "%d (%d-%d-%d)", pts, p0[0] + 1,
                            s->events[start + 1].places[entrant] + 1, e->places[entrant] + 1);
        // One event, or more than three: just the closing event's place is shown.
        return snprintf(out, cap, "%d (%d)", pts, e->places[entrant] + 1);
    }
    // The first of two events has been raced, so its place is shown with the other open, as in "-
    // (3-)".
    if (events == 2 && start < done)
        return snprintf(out, cap, "- (%d-)", s->events[start].places[entrant] + 1);
    return snprintf(out, cap, "-");
}

// The closing events of s's rounds, in order; their count.
static int round_closers(const series *s, int *closers)
{
    int n = 0;
    // An event that gives its winner no points belongs to the round closed by a later one.
    // First-place points of 0, 25, 0, 25 give closers 1 and 3.
    for (int k = 0; k < s->event_count; k++)
        if (s->events[k].round_points[0] != 0)
            closers[n++] = k;
    return n;
}

static void draw_band(const series *s, const int *closers, int first, int count)
{
    static series_standing rows[TRACK_SLOTS];
    char text[64];
    widget_fill_rect(0, 0, 0, 0.5f, 0, 0, 57, 1);
    text_draw_centred(1, 1, 1, 1, 0, 3, "No.");
    text_draw_centred(1, 1, 1, 1, 3, 6, "Total");
    for (int k = 0; k < count; k++) {
        snprintf(text, sizeof text, "Rd %d", first + k + 1);
        text_draw_centred(1, 1, 1, 1, 6.0f + 6 * k, 12.0f + 6 * k, text);
    }
    // Totals run up to the band's last round, so each band has its own order and an earlier band
    // leaves out the points of later ones.
    int n = menu_series_standings(s, closers[first + count - 1], rows);
    for (int i = 0; i < n; i++) {
        // These steps are not undone here: the matrix ends at the band's last line, from where
        // draw_standings places the next band.
        glTranslatef(0, -1, 0);
        if (i % 2)
            widget_fill_rect(1, 1, 1, 0.25f, 0, 0, 57, 1);
        int m = rows[i].entrant;
        // The player has no roster entry; the number comes from the setup field and is tinted to
        // stand out.
        if (m == s->robots)
            text_draw_centred(0.75f, 0.75f, 1, 1, 0, 3, setup_number.buffer);
        else {
            snprintf(text, sizeof text, "%d", s->roster[m]);
            text_draw_centred(1, 1, 1, 1, 0, 3, text);
        }
        for (int k = 0; k < count; k++) {
            // A round starts after the previous closer: with closers 1 and 3, the second round
            // covers events 2 and 3.
            int r = first + k, start = r > 0 ? closers[r - 1] + 1 : 0;
            menu_series_round_text(s, start, closers[r], m, text, sizeof text);
            text_draw_centred(1, 1, 1, 1, 6.0f + 6 * k, 12.0f + 6 * k, text);
        }
        snprintf(text, sizeof text, "%d", rows[i].total);
        text_draw_centred(1, 1, 1, 1, 3, 6, text);
    }
}

static void draw_standings(const series *s)
{
    static int closers[SERIES_MAX_EVENTS];
    int rounds = round_closers(s, closers);
    glPushMatrix();
    // At two thirds, the 57-unit bars come out 38 wide, the same as the heading bar above them.
    glScalef(2.0f / 3, 2.0f / 3, 1);
    glTranslatef(0, -1.5f, 0);
    for (int first = 0; first < rounds; first += BAND_ROUNDS) {
        // Ten rounds make one band of 8 and one of 2; with no round the loop draws nothing.
        int count = rounds - first < BAND_ROUNDS ? rounds - first : BAND_ROUNDS;
        draw_band(s, closers, first, count);
        glTranslatef(0, -1.5f, 0);
    }
    glPopMatrix();
}

void menu_draw_series(void)
{
    widget_cursor c;
    widget_scale sc;
    const series *s = shown_series();
    menu_page_begin(s ? s->name : "", &series_back, &c, &sc);
    widget_translate(&c, 0, -WIDGET_PITCH);
    const widget_colour_pair &p =
        widget_colours[menu.row == SS_ENTER ? WIDGET_START_HIGH : WIDGET_START];
    widget_draw_button(&enter_item, &c, &sc, WIDGET_WIDTH, 0, p.text, p.box);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_item(&practice_item, menu.row == SS_PRACTICE, &c, &sc, WIDGET_WIDTH, 0);
    widget_translate(&c, 0, -WIDGET_PITCH);
    widget_draw_item(&reset_item, menu.row == SS_RESET, &c, &sc, WIDGET_WIDTH, 0);
    if (s) {
        char heading[1024];
        // The name is capped at 900 characters so that it and the fixed words fit the buffer. The
        // test also keeps the index inside the events once all are completed.
        if (s->completed < s->event_count)
            snprintf(heading, sizeof heading, "Next Event: %.900s", s->events[s->completed].name);
        else
            snprintf(heading, sizeof heading, "%.900s Final Standings", s->name);
        widget_translate(&c, 2.333334f, -2);
        widget_fill_rect(0, 0, 0, 0.5f, 0, 0, 38, 1);
        text_draw_centred(1, 1, 1, 1, 0, 38, heading);
        draw_standings(s);
    }
    widget_end();
}
