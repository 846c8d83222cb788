// Race pages: New Race, Time Trial, the chooser and Playback Race, driven
// through their key handlers with the race start captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "game/shell/shell_run.h"
#include "game/ui/menu.h"
#include "tests/game/cfg_test_support.h"
#include "tests/support/ts_wiring.h"

namespace {

// Drives the race menu pages with synthetic key presses and checks what they ask the race code to
// do. The fixture wires capture into the menu.race_reset hook, so a started race lands in the
// shared record last instead of being loaded. A typical test sets cfg values and menu.row, presses
// Enter, then reads last and menu. SetUp clears that record, and a test that starts several races
// must clear it again itself. The line-up rotation is also checked directly, without a menu.
struct started_race {
    int calls = 0;
    int time_trial = 0;
    std::vector<int> kinds;
    int play_demo = 0, record = 0, length = 0, laps = 0, skill = 0;
};
started_race last;

void capture(const int *kinds, int play_demo, int record, int length, int laps, int skill)
{
    last.calls++;
    // A null gate list is how the menu asks for a time trial, so the flag comes from the pointer
    // itself.
    last.time_trial = kinds == nullptr;
    last.kinds.assign(kinds ? kinds : last.kinds.data(),
                      kinds ? kinds + TRACK_SLOTS : last.kinds.data());
    last.play_demo = play_demo;
    last.record = record;
    last.length = length;
    last.laps = laps;
    last.skill = skill;
}

struct RaceMenus : ::testing::Test {
    void SetUp() override
    {
        cfgtest::restore_defaults();
        ASSERT_EQ(widget_keys_init(), 1);
        menu_reset();
        // Parks the pointer far from the rows, so the highlight moves by keys alone.
        widget_pointer = {-100, -100};
        last = started_race();
        ts_wire({{"menu.race_reset", "the race the menu starts is captured, not loaded",
                  [](ts_wiring *w) { w->menu.race_reset = capture; }}});
        // PlaybackModes points shell.demos at its own arrays; TearDown puts this copy back.
        saved_demos = shell.demos;
        // With rotation on, starting a race changes cfg_slot afterwards, so it is off unless a
        // test asks for it.
        shell_opts.rotate_lineup = 0;
    }
    void TearDown() override
    {
        ts_wire();
        shell.demos = saved_demos;
        demo_choose(nullptr);
        cfgtest::restore_defaults();
    }
    // Gives every press its own menu frame, so repeats arrive as separate key strokes.
    void press(int key, int times = 1)
    {
        for (int i = 0; i < times; i++) {
            menu_frame_begin();
            menu_route_key(key, 0, 0);
        }
    }
    // Sets last_seen to match, so the keys that follow meet a page already on show rather than one
    // just switched to.
    void open(int id)
    {
        menu_open(id);
        menu.last_seen = id;
    }
    demo_list saved_demos;
};

TEST_F(RaceMenus, NewRaceStartsWithGatesAndRotatesLineup)
{
    open(MENU_NEW_RACE);
    // 60 presses are more than the page has rows, which shows that Down stops at the end and does
    // not wrap.
    press(widget_keys.down, 60);
    EXPECT_EQ(menu.row, 46); // Gate 40 is the last row
    for (int i = 0; i < MENU_GATE_ROWS; i++)
        cfg_slot[i].index = 0;
    cfg_slot[0].index = 1;
    cfg_slot[1].index = 2;
    cfg_slot[39].index = 2;
    cfg_minutes.value = 1.5;
    cfg_laps.value = 3;
    cfg_skill.index = 2;
    cfg_record.index = 1;
    shell_opts.rotate_lineup = 1;
    menu.row = 1;
    press(widget_keys.enter);
    ASSERT_EQ(last.calls, 1);
    EXPECT_EQ(menu.open, MENU_NONE);
    // The captured race has the line-up as it was set; the rotation touches the settings for the
    // following race.
    EXPECT_EQ(last.kinds[0], 1);
    EXPECT_EQ(last.kinds[1], 2);
    EXPECT_EQ(last.kinds[39], 2);
    // The menu sets 40 gates, indexes 0 to 39; the first slot beyond them must reach the race
    // empty.
    EXPECT_EQ(last.kinds[40], 0);
    // Minutes become ticks at 128 a second: 1.5 x 60 x 128 = 11520.
    EXPECT_EQ(last.length, 1.5 * 60 * 128);
    EXPECT_EQ(last.laps, 3);
    EXPECT_EQ(last.skill, 2);
    EXPECT_EQ(last.record, 1);
    EXPECT_EQ(last.play_demo, 0);
    // The next race's line-up is one gate on; gate 40's kind went past the menu's gates.
    EXPECT_EQ(cfg_slot[0].index, 0);
    EXPECT_EQ(cfg_slot[1].index, 1);
    EXPECT_EQ(cfg_slot[2].index, 2);
}

// Without the shell's hooks the pages still answer their keys: a start asks
// for a race start that is not there and does nothing.
TEST_F(RaceMenus, StartsWithTheHooksUnsetDoNothing)
{
    ts_wire({{"menu (every entry)", "the pages must answer their keys with no shell behind them",
              [](ts_wiring *w) { w->menu = menu_hooks{}; }}});
    // Rows that start a race: 1 on New Race and Time Trial, 3 for the first demo on Playback.
    const struct {
        int page, row;
    } starts[] = {{MENU_NEW_RACE, 1}, {MENU_TIME_TRIAL, 1}, {MENU_PLAYBACK, 3}};
    for (const auto &c : starts) {
        open(c.page);
        menu.row = c.row;
        press(widget_keys.enter);
        EXPECT_EQ(last.calls, 0) << "page " << c.page;
    }
}

TEST(RaceMenuRotation, WrapsBothWays)
{
    int kinds[TRACK_SLOTS] = {0};
    kinds[0] = 1;
    kinds[159] = 2;
    // A step of 1 moves each kind one slot up: the 1 goes from 0 to 1 and the 2 wraps from 159 to
    // 0. The step of -1 must undo exactly that.
    race_rotate_lineup(kinds, TRACK_SLOTS, 1);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 1);
    race_rotate_lineup(kinds, TRACK_SLOTS, -1);
    EXPECT_EQ(kinds[0], 1);
    EXPECT_EQ(kinds[159], 2);
}

TEST_F(RaceMenus, TimeTrialStartsWithoutGateList)
{
    open(MENU_TIME_TRIAL);
    press(widget_keys.down, 10);
    EXPECT_EQ(menu.row, 4);
    menu.row = 1;
    press(widget_keys.enter);
    ASSERT_EQ(last.calls, 1);
    // No gate list was passed; the test sets no laps or minutes, so 1000 laps and length 0 come
    // with the page.
    EXPECT_EQ(last.time_trial, 1);
    EXPECT_EQ(last.laps, 1000);
    EXPECT_EQ(last.length, 0);
    EXPECT_EQ(last.record, 0);
}

TEST_F(RaceMenus, ChooserPagesAndChooses)
{
    // Static, because the chooser keeps pointers to the target and its names, which must not
    // dangle once the test returns.
    static std::vector<std::string> text;
    static const char *names[25];
    for (int i = 0; i < 25; i++) {
        text.push_back("entry " + std::to_string(i));
    }
    // A second loop, because push_back may move the strings and leave earlier c_str pointers
    // stale.
    for (int i = 0; i < 25; i++)
        names[i] = text[i].c_str();
    static setting_choice target = {"Thing", names, 25, 0, {-1, -1, -1, -1}};
    open(MENU_NEW_RACE);
    menu_chooser_open("Choose Thing", &target, menu_chooser_set_choice);
    EXPECT_EQ(menu.open, MENU_CHOOSER);
    EXPECT_EQ(menu.row, 0);
    menu.last_seen = MENU_CHOOSER;
    // Entries take rows 2 to 21, twenty a page, and Next Page is row 22. Page 1 therefore holds
    // entries 20 to 24 on rows 2 to 6, and row 5 is entry 20 + 5 - 2 = 23.
    menu.row = 22;
    press(widget_keys.enter); // Next Page
    EXPECT_EQ(menu.chooser.page, 1);
    EXPECT_STREQ(menu.chooser.rows[4].label, "entry 24");
    EXPECT_EQ(menu.chooser.rows[5].label, nullptr);
    press(widget_keys.enter); // Next Page on the last page stays
    EXPECT_EQ(menu.chooser.page, 1);
    press(widget_keys.up); // from Next Page up to the last entry
    EXPECT_EQ(menu.row, 6);
    press(widget_keys.down); // past the empty rows to Next Page
    EXPECT_EQ(menu.row, 22);
    press(widget_keys.up);
    press(widget_keys.up);
    EXPECT_EQ(menu.row, 5);
    press(widget_keys.enter); // entry 23
    EXPECT_EQ(menu.open, MENU_NEW_RACE);
    EXPECT_EQ(menu.row, 0);
    EXPECT_EQ(target.index, 23);
}

TEST_F(RaceMenus, TrackRowOpensChooser)
{
    open(MENU_NEW_RACE);
    press(widget_keys.down, 2);
    press(widget_keys.enter);
    EXPECT_EQ(menu.open, MENU_CHOOSER);
    EXPECT_STREQ(menu.chooser.title, "Choose Track");
    EXPECT_EQ(menu.chooser.target, &cfg_track);
    EXPECT_EQ(menu.chooser.return_to, MENU_NEW_RACE);
}

// One playback start and its expected outcome. A human_gate of -1 sets no gate to Human; a
// want_gate of -1 expects every gate empty.
struct PlaybackCase {
    int mode, record, human_gate;
    const char *file;
    int want_gate, want_record;
};

TEST_F(RaceMenus, PlaybackModes)
{
    static char f0[] = "demos/mine.qzdemo", f1[] = "demos/default.qzdemo";
    static char n0[] = "mine", n1[] = "default";
    static char *files[] = {f0, f1}, *display[] = {n0, n1};
    shell.demos.count = 2;
    shell.demos.files = files;
    shell.demos.display_names = display;
    const PlaybackCase cases[] = {
        {0, 1, -1, "mine", -1, 0}, // Playback Only: no player, no recording
        {1, 1, -1, "mine", 0, 1},  // Race Against, no Human gate: gate 1
        {1, 0, 5, "mine", 5, 0},
        {1, 1, 3, "default", 3, 0}, // the file recording writes is not recorded over
    };
    for (const PlaybackCase &c : cases) {
        last = started_race();
        // The other gates get kind 2 rather than 0, so the check below proves that playback drops
        // them and passes on at most the player's gate.
        for (int i = 0; i < MENU_GATE_ROWS; i++)
            cfg_slot[i].index = i == c.human_gate ? 1 : 2;
        cfg_playback_mode.index = c.mode;
        cfg_record.index = c.record;
        open(MENU_PLAYBACK);
        // Demo rows start at 3 in list order, so "mine" is row 3 and "default" row 4.
        menu.row = 3 + (std::string(c.file) == "default" ? 1 : 0);
        press(widget_keys.enter);
        ASSERT_EQ(last.calls, 1) << c.file;
        EXPECT_EQ(last.play_demo, 1);
        EXPECT_EQ(last.laps, 10);
        EXPECT_EQ(last.record, c.want_record);
        for (int i = 0; i < TRACK_SLOTS; i++)
            EXPECT_EQ(last.kinds[i], i == c.want_gate ? 1 : 0) << "gate " << i;
    }
}

} // namespace
