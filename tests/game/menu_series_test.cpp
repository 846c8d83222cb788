// Points Series pages driven through their key handlers with the race start
// captured, over series tables built in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rules/race.h"
#include "game/rules/series.h"
#include "game/ui/menu.h"
#include "tests/game/cfg_test_support.h"
#include "tests/support/ts_wiring.h"

namespace {

// Drives the Points Series pages by key presses and checks paging, the race each row starts, and
// the standings text. make builds a table of series in the fixture's vectors and points series_tab
// at it; the pages then read and change that table, and a started race is caught by capture in the
// shared record last. A test calls make before opening a series page, since the table is otherwise
// not its own. StandingsFixture adds finished results on top of the same set-up.
struct started_race {
    int calls = 0;
    std::vector<int> kinds;
    int play_demo = 0, record = 0, length = 0, laps = 0, skill = 0;
};
started_race last;

void capture(const int *kinds, int play_demo, int record, int length, int laps, int skill)
{
    last.calls++;
    // Needs a real list of TRACK_SLOTS kinds, and copies it so that the whole field can be
    // compared after the call returns.
    last.kinds.assign(kinds, kinds + TRACK_SLOTS);
    last.play_demo = play_demo;
    last.record = record;
    last.length = length;
    last.laps = laps;
    last.skill = skill;
}

const char *const track_dirs[] = {"rabbithill", "dunes", "quarry"};

struct SeriesMenus : ::testing::Test {
    // These three vectors own what series_tab points at: each series points into names and events,
    // so none of them may be resized after make has linked them.
    std::vector<std::string> names;
    std::vector<series> list;
    std::vector<std::vector<series_event>> events;

    void SetUp() override
    {
        cfgtest::restore_defaults();
        // The same array serves for both lists; the tests look at the track index alone.
        cfg_track_list_set(track_dirs, track_dirs, 3);
        ASSERT_EQ(widget_keys_init(), 1);
        menu_reset();
        widget_pointer = {-100, -100};
        last = started_race();
        ts_wire({{"menu.race_reset", "the race the menu starts is captured, not loaded",
                  [](ts_wiring *w) { w->menu.race_reset = capture; }}});
    }
    void TearDown() override
    {
        ts_wire();
        // The table points into the fixture's vectors, which die after this, so it is emptied
        // before the menu state is reset against it.
        series_tab = {0, nullptr, SERIES_NONE, SERIES_NONE};
        menu_series_reset();
        cfgtest::restore_defaults();
    }
    // count series of two robots (numbers 12 and 7) and `per` events each.
    void make(int count, int per)
    {
        // All storage reaches its full size before the loop takes any pointer into it. Assigning
        // fresh elements also wipes results left by an earlier call in the same test.
        names.resize(count);
        list.assign(count, series{});
        events.assign(count, std::vector<series_event>(per));
        for (int i = 0; i < count; i++) {
            names[i] = "Cup " + std::to_string(i);
            series &s = list[i];
            s.name = names[i].c_str();
            s.event_count = per;
            s.events = events[i].data();
            // Entrants are numbered robots first, then the player: 0 is robot 12, 1 is robot 7 and
            // 2 is the player.
            s.robots = 2;
            s.roster[0] = 12;
            s.roster[1] = 7;
            for (int k = 0; k < per; k++) {
                series_event &e = events[i][k];
                e = series_event{};
                e.name = "Heat";
                // Values differ from event to event, so a start from the wrong one shows: event 1
                // has track 2, 1 minute and 4 laps.
                e.track = (k + 1) % 3;
                e.minutes = k;
                e.laps = 3 + k;
            }
        }
        // SERIES_NONE in the last two fields means that no event is being raced.
        series_tab = {count, list.data(), SERIES_NONE, SERIES_NONE};
        menu_series_reset();
    }
    void press(int key, int times = 1)
    {
        for (int i = 0; i < times; i++) {
            menu_frame_begin();
            menu_route_key(key, 0, 0);
        }
    }
    void open(int id, int row = 0)
    {
        menu_open(id);
        menu.last_seen = id;
        menu.row = row;
    }
};

TEST_F(SeriesMenus, MainMenuOpensTheList)
{
    make(1, 1);
    open(MENU_MAIN, 2);
    press(widget_keys.enter);
    EXPECT_EQ(menu.open, MENU_SERIES_LIST);
}

TEST_F(SeriesMenus, ListPagesSkipHiddenRows)
{
    // Series fill rows 2 to 21, with Prev Page on row 1 and Next Page on row 22. 25 series make
    // two pages, the second with series 20 to 24 on rows 2 to 6.
    make(25, 1);
    open(MENU_SERIES_LIST);
    press(widget_keys.down);
    EXPECT_EQ(menu.row, 2); // no Prev Page on page 0
    press(widget_keys.up);
    EXPECT_EQ(menu.row, 0);
    press(widget_keys.down, 30);
    EXPECT_EQ(menu.row, 22); // Next Page
    press(widget_keys.enter);
    EXPECT_EQ(menu_series.page, 1);
    EXPECT_EQ(menu.row, 6); // Next Page is gone: the last series of the page
    press(widget_keys.down);
    EXPECT_EQ(menu.row, 6);
    press(widget_keys.enter);
    EXPECT_EQ(menu.open, MENU_SERIES);
    // Row 6 on page 1 is series 20 + 6 - 2 = 24.
    EXPECT_EQ(menu_series.shown, 24);

    // Opening the list again keeps page 1, so Prev Page is there to be pressed.
    open(MENU_SERIES_LIST, 1); // Prev Page back to page 0 hides itself
    press(widget_keys.enter);
    EXPECT_EQ(menu_series.page, 0);
    // The highlight cannot stay on the row that has just vanished, so it moves to the first
    // series.
    EXPECT_EQ(menu.row, 2);
    press(widget_keys.enter);
    EXPECT_EQ(menu_series.shown, 0);
}

TEST_F(SeriesMenus, SinglePageShowsNoPageRows)
{
    make(3, 1);
    open(MENU_SERIES_LIST);
    press(widget_keys.down, 10);
    // Three series end on row 4; going up must also step over the hidden row 1 to reach Back.
    EXPECT_EQ(menu.row, 4);
    press(widget_keys.up, 10);
    EXPECT_EQ(menu.row, 0);
}

TEST_F(SeriesMenus, ResetAfterLoadShowsTheFirstPage)
{
    make(25, 1);
    // Stands for a page and a choice left over from an earlier table, which a newly loaded one
    // might be too short for.
    menu_series.page = 1;
    menu_series.shown = 22;
    menu_series_reset();
    EXPECT_EQ(menu_series.page, 0);
    EXPECT_EQ(menu_series.shown, 0);
}

TEST_F(SeriesMenus, SeriesScreenKeys)
{
    // Each case is one row of the page, pressed with a number of events already run. Practice
    // starts a race without entering an event, and Enter with all three events run closes the menu
    // but starts nothing.
    struct row_case {
        const char *what;
        int row, completed, started, entered, open_after, completed_after;
    } cases[] = {
        {"enter", 1, 1, 1, 0, MENU_NONE, 1},
        {"enter when all run", 1, 3, 0, SERIES_NONE, MENU_NONE, 3},
        {"practice", 2, 0, 1, SERIES_NONE, MENU_NONE, 0},
        {"reset", 3, 2, 0, SERIES_NONE, MENU_SERIES, 0},
        {"back", 0, 2, 0, SERIES_NONE, MENU_SERIES_LIST, 2},
    };
    for (const row_case &c : cases) {
        // Rebuilt for each case, because an event still entered from the previous case would block
        // the next start.
        make(2, 3);
        last = started_race();
        menu_series.shown = 0;
        list[0].completed = c.completed;
        open(MENU_SERIES, c.row);
        press(widget_keys.enter);
        EXPECT_EQ(last.calls, c.started) << c.what;
        EXPECT_EQ(series_tab.entered, c.entered) << c.what;
        EXPECT_EQ(menu.open, c.open_after) << c.what;
        EXPECT_EQ(list[0].completed, c.completed_after) << c.what;
        if (c.entered != SERIES_NONE) {
            // Events run in order, so the next one has the index of the count completed: with 1
            // completed, event 1 is entered.
            EXPECT_EQ(series_tab.entered_event, c.completed) << c.what;
        }
    }
}

TEST_F(SeriesMenus, EnterStartsTheNextEventOnce)
{
    make(2, 3);
    cfg_record.index = 1;
    list[1].robot_skill = 2;
    // Event 0: robot 12 won, the player second, robot 7 last.
    series_event &prev = events[1][0];
    // Places are indexed by entrant and count from 0, so places[1] = 2 puts robot 7 third.
    prev.places[0] = 0;
    prev.places[1] = 2;
    prev.places[2] = 1;
    list[1].completed = 1;
    // Row 3 is the second series, index 1.
    open(MENU_SERIES_LIST, 3);
    press(widget_keys.enter);
    ASSERT_EQ(menu_series.shown, 1);
    menu.row = 1;
    press(widget_keys.enter);
    ASSERT_EQ(last.calls, 1);
    EXPECT_EQ(cfg_track.index, 2); // event 1's track
    EXPECT_EQ(last.play_demo, 0);
    EXPECT_EQ(last.record, 1);
    EXPECT_EQ(last.length, 1 * 60 * 128);
    EXPECT_EQ(last.laps, 4);
    EXPECT_EQ(last.skill, 2);
    // The last finisher takes the first gate of the small-field order.
    std::vector<int> want(TRACK_SLOTS, 0);
    // The order is last to first: robot 7 on gate 6, the player on 8, the winner, robot 12, on 10.
    // All other gates must be empty.
    want[6] = GATE_ROBOT_NUMBER + 7;
    want[8] = GATE_HUMAN;
    want[10] = GATE_ROBOT_NUMBER + 12;
    EXPECT_EQ(last.kinds, want);
    EXPECT_EQ(series_tab.entered, 1);
    EXPECT_EQ(series_tab.entered_event, 1);

    open(MENU_SERIES, 1); // still being raced: nothing happens
    press(widget_keys.enter);
    EXPECT_EQ(last.calls, 1);
    EXPECT_EQ(menu.open, MENU_SERIES);
}

// Round 1 is event 0 alone; round 2 is events 1 and 2.
struct StandingsFixture : SeriesMenus {
    void SetUp() override
    {
        SeriesMenus::SetUp();
        make(1, 3);
        const int round_points[] = {10, 6, 3};
        // One row per event and one column per entrant: in event 1, robot 12 came third, robot 7
        // first and the player second.
        const int places[3][3] = {{0, 1, 2}, {2, 0, 1}, {2, 1, 0}};
        for (int k = 0; k < 3; k++)
            for (int m = 0; m < 3; m++) {
                events[0][k].places[m] = places[k][m];
                // Round points belong to the event that closes a round, so event 1 keeps zeros.
                if (k != 1)
                    events[0][k].round_points[m] = round_points[m];
            }
        const int ranks1[] = {0, 1, 2}, ranks2[] = {2, 1, 0};
        for (int m = 0; m < 3; m++) {
            events[0][0].round_ranks[m] = ranks1[m];
            events[0][2].round_ranks[m] = ranks2[m];
        }
    }
    // The standings cell of one entrant for the round that runs from event start to event closer.
    std::string cell(int start, int closer, int entrant)
    {
        char text[64];
        menu_series_round_text(&list[0], start, closer, entrant, text, sizeof text);
        return text;
    }
};

TEST_F(StandingsFixture, RowsAndCells)
{
    // Cells show round points, then places counted from 1. The player's round 2 is "10 (2-1)":
    // second, then first. With two events completed the round is still open, so it shows "- (2-)"
    // and adds nothing to the total.
    struct standings_case {
        int completed;
        std::vector<int> order, totals;
        std::string player_round1, player_round2, robot12_round2;
    } cases[] = {
        // Totals 13/12/13: the player's better latest round rank breaks the tie.
        {3, {2, 0, 1}, {13, 13, 12}, "3 (3)", "10 (2-1)", "3 (3-3)"},
        {2, {0, 1, 2}, {10, 6, 3}, "3 (3)", "- (2-)", "- (3-)"},
        {1, {0, 1, 2}, {10, 6, 3}, "3 (3)", "-", "-"},
        {0, {0, 1, 2}, {0, 0, 0}, "-", "-", "-"},
    };
    for (const standings_case &c : cases) {
        list[0].completed = c.completed;
        series_standing rows[TRACK_SLOTS];
        ASSERT_EQ(menu_series_standings(&list[0], 2, rows), 3);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(rows[i].entrant, c.order[i]) << c.completed << " row " << i;
            EXPECT_EQ(rows[i].total, c.totals[i]) << c.completed << " row " << i;
        }
        EXPECT_EQ(cell(0, 0, 2), c.player_round1) << c.completed;
        EXPECT_EQ(cell(1, 2, 2), c.player_round2) << c.completed;
        EXPECT_EQ(cell(1, 2, 0), c.robot12_round2) << c.completed;
    }
}

} // namespace
