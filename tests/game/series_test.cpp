// Points series: loading series files, recording events, round ranks, the
// standings file and the entered event's race title, in a temporary
// per-user and data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cfg_test_support.h"
#include "game/rules/race.h"
#include "game/rules/series.h"
#include "game/shell/shell_lists.h"
#include "game/shell/shell_run.h"
#include "sim/rider.h"
#include "sim/world_tick.h"
#include "view/hud.h"

namespace {

using cfgtest::root;
using cfgtest::spill;

// A folder's position in this table is the track number an event gets, so "rabbithill" is 0 and
// "dunes" is 1.
char dir_a[] = "rabbithill", dir_b[] = "dunes";
char *track_dirs[] = {dir_a, dir_b};
track_list track_table = {2, track_dirs, track_dirs};
// Handed to series_load_from as the lookup from folder name to track number. A folder outside the
// table, such as "moon" below, makes the whole series file be refused.
int tracks(const char *dir) { return track_list_find(&track_table, dir); }

// Pads the list with zeros to SERIES_TABLE_POINTS numbers, because a points table in a series file
// must be complete. So points({25, 22}) gives 25, 22 and then zeros.
std::string points(const std::vector<int> &v)
{
    std::string out;
    for (int i = 0; i < SERIES_TABLE_POINTS; i++)
        out += std::to_string(i < (int)v.size() ? v[i] : 0) + " ";
    return out + "\n";
}

// Three robots, four events; each event closes a round.
std::string three_robots()
{
    // The header holds the name, the number of robots, the skill word, one rider number per robot
    // and the number of events. The quotes let a name contain a space.
    std::string t = "\"Spring Cup\" 3 Amateur\n12 7 30\n4\n";
    // An event is a name, a track folder, minutes and laps, then the place points and the round
    // points. For i = 1 that is "Round 2" on dunes with 1 minute and 4 laps. The 10 at the head of
    // the round points is not zero, which is what closes the round.
    for (int i = 0; i < 4; i++)
        t += "\"Round " + std::to_string(i + 1) + "\" " + (i % 2 ? "dunes " : "rabbithill ") +
             std::to_string(i) + " " + std::to_string(3 + i) + "\n" + points({25, 22, 20, 18}) +
             points({10, 6, 3, 1});
    return t;
}

// The folders and the globals outlive a single test, so SetUp removes the files a former test may
// have left and clears the race results. Tests that change more of the shared race or world state
// put it back themselves.
struct Series : ::testing::Test {
    std::string data, user;
    void SetUp() override
    {
        data = root() + "/data/";
        user = cfgtest::user_dir();
        mkdir(user.c_str(), 0755);
        mkdir((data + "series").c_str(), 0755);
        mkdir((user + "series").c_str(), 0755);
        // Old standings would make a freshly loaded series start with completed events, so they go
        // before the test writes its own.
        remove((data + "series/cup.series").c_str());
        remove((user + "series/cup.series_standings").c_str());
        // With no standings and no final results, series_record_event finds no riders to place
        // unless a test supplies them.
        race.results_final = 0;
        race_standings_count = 0;
    }
    void TearDown() override { series_free_all(); }
    // Writes the fixture as "series/cup.series" and loads every series.
    int load(const std::string &text)
    {
        spill(data + "series/cup.series", text);
        // The file must be written and the file system shut down before fs_list is called, so that
        // the listing is taken with the new file in place.
        fs_shutdown();
        series_load_from(fs_list(), tracks);
        return series_tab.count;
    }
    // Reads the file from disk, not the series in memory, so it shows what a save really left
    // behind.
    std::string standings() { return ts_read_file(user + "series/cup.series_standings"); }
};

// Entrants are numbered with the robots first, in roster order, and the player last. Three robots
// therefore make four entrants, and the player is number 3.
TEST_F(Series, LoadsEventsWithoutStandings)
{
    ASSERT_EQ(load(three_robots()), 1);
    const series &s = series_tab.list[0];
    EXPECT_STREQ(s.name, "Spring Cup");
    // The path comes from the series file's name with "_standings" added. The leading "@" stands
    // for the per-user folder, where standings() reads the file.
    EXPECT_STREQ(s.standings_path, "@series/cup.series_standings");
    EXPECT_EQ(s.robot_skill, 1);
    ASSERT_EQ(s.robots, 3);
    EXPECT_EQ(s.roster[0], 12);
    EXPECT_EQ(s.roster[2], 30);
    ASSERT_EQ(s.event_count, 4);
    EXPECT_EQ(s.completed, 0);
    EXPECT_STREQ(s.events[1].name, "Round 2");
    EXPECT_EQ(s.events[1].track, 1);
    EXPECT_EQ(s.events[1].minutes, 1);
    EXPECT_EQ(s.events[1].laps, 4);
    EXPECT_EQ(s.events[0].place_points[1], 22);
    // The fixture gives four place points, so an entry this far down is zero.
    EXPECT_EQ(s.events[0].place_points[40], 0);
    EXPECT_EQ(series_tab.entered, SERIES_NONE);
}

// "novice" and "Pro" match no skill word exactly and end up as 2, the same as "Expert". An unknown
// word does not make the file fail.
TEST_F(Series, SkillWordsAreCaseSensitive)
{
    struct {
        const char *word;
        int skill;
    } cases[] = {
        {"Novice", 0}, {"Amateur", 1}, {"Expert", 2}, {"novice", 2}, {"Pro", 2},
    };
    for (const auto &c : cases) {
        // The smallest useful series: no robots, hence no roster numbers, and a single event.
        std::string t =
            "Cup 0 " + std::string(c.word) + "\n1\nE rabbithill 0 2\n" + points({1}) + points({1});
        ASSERT_EQ(load(t), 1) << c.word;
        EXPECT_EQ(series_tab.list[0].robot_skill, c.skill) << c.word;
    }
}

// The running order has a rider the series does not know, number 99. He is skipped and takes up no
// place, so "30" comes fourth although he stands fifth in the list.
TEST_F(Series, RecordsTheFirstEventAndReadsItBack)
{
    ASSERT_EQ(load(three_robots()), 1);
    // A runner is a flag for the player and a rider number; the player's number is null because
    // the flag alone identifies him.
    series_runner order[] = {{0, "12"}, {1, nullptr}, {0, "7"}, {0, "99"}, {0, "30"}};
    ASSERT_TRUE(series_record_places(&series_tab.list[0], order, 5));
    ASSERT_TRUE(series_save_standings(&series_tab.list[0]));
    // The line lists places by entrant, counted from 1: "12" is first, "7" third, "30" fourth and
    // the player second.
    EXPECT_EQ(standings(), "1 3 4 2 \n");
    // Loading again throws away the series in memory, so the checks below see what was read from
    // the standings file.
    ASSERT_EQ(load(three_robots()), 1);
    const series &s = series_tab.list[0];
    EXPECT_EQ(s.completed, 1);
    // The same places counted from 0, as they are kept in memory.
    int want[] = {0, 2, 3, 1};
    for (int m = 0; m < 4; m++)
        EXPECT_EQ(s.events[0].places[m], want[m]) << m;
    // The round closed by the event ranks as its places.
    for (int m = 0; m < 4; m++)
        EXPECT_EQ(s.events[0].round_ranks[m], want[m]) << m;
}

// Recording needs an entered event whose number still equals the completed count. Either way the
// entry is cleared, so a second call cannot record the same event twice.
TEST_F(Series, EnteredEventIsRecordedOnceInOrder)
{
    ASSERT_EQ(load(three_robots()), 1);
    // No riders in the race: everyone is last.
    ASSERT_TRUE(series_enter(0));
    EXPECT_EQ(series_tab.entered_event, 0);
    series_record_event();
    EXPECT_EQ(series_tab.entered, SERIES_NONE);
    EXPECT_EQ(series_tab.entered_event, SERIES_NONE);
    EXPECT_EQ(series_tab.list[0].completed, 1);
    // Nothing entered: nothing recorded.
    series_record_event();
    EXPECT_EQ(series_tab.list[0].completed, 1);
    // Points reset while the event ran: the stale entry is dropped.
    ASSERT_TRUE(series_enter(0));
    // The entry was made for event 1, but the count is now back at 0, so the two no longer agree.
    series_tab.list[0].completed = 0;
    series_record_event();
    EXPECT_EQ(series_tab.list[0].completed, 0);
    EXPECT_EQ(series_tab.entered, SERIES_NONE);
    // The one line is from the first recording: four entrants, all in place 4. The dropped entry
    // has written nothing.
    EXPECT_EQ(standings(), "4 4 4 4 \n");
    // Every event run: nothing more to enter or record.
    series_tab.list[0].completed = 4;
    // All four events are done, so there is no next event to enter, and recording places is
    // refused as well.
    EXPECT_FALSE(series_enter(0));
    EXPECT_FALSE(series_record_places(&series_tab.list[0], nullptr, 0));
}

// The middle step enters the first event, and the step after it ends that event by recording it.
// The title must then fall back to the track's long name.
TEST_F(Series, RaceOfTheEnteredEventIsTitledWithItsName)
{
    ASSERT_EQ(load(three_robots()), 1);
    race.loaded = 1;
    snprintf(race.track_long_name, sizeof race.track_long_name, "Rabbit Hill");
    struct {
        int entered;
        const char *title;
    } cases[] = {{0, "Rabbit Hill"}, {1, "Round 1"}, {0, "Rabbit Hill"}};
    for (auto &c : cases) {
        if (c.entered)
            ASSERT_TRUE(series_enter(0));
        else
            series_record_event(); // the entered event, if any, ends
        // The title is set by this call, so it has to follow the entry or the recording for the
        // check to see the change.
        shell_view_settings();
        EXPECT_STREQ(hud_world.title, c.title);
    }
    // The race is global, and a later test would otherwise find a track marked as loaded.
    race.loaded = 0;
    race.track_long_name[0] = 0;
}

// Rounds: events per round given by the round points; places per event.
TEST_F(Series, RoundRanks)
{
    // A zero in closes leaves the round open, so the next event's points are added to it. In "sum"
    // the entrants get 10+8, 6+10 and 8+6, that is 18, 16 and 14, and rank 0, 1, 2.
    struct {
        const char *what;
        int entrants;
        std::vector<int> closes;              // round points entry 0 per event
        std::vector<std::vector<int>> places; // per event, per entrant
        std::vector<int> ranks;               // ranks of the last event
    } cases[] = {
        // 10+8 vs 8+10: tie on 18 goes to the better place in the second event.
        {"tie", 3, {0, 5}, {{0, 1, 2}, {1, 0, 2}}, {1, 0, 2}},
        {"sum", 3, {0, 5}, {{0, 2, 1}, {1, 0, 2}}, {0, 1, 2}},
        // Each round's totals start again from 0.
        {"restart", 4, {5, 5}, {{0, 3, 2, 1}, {1, 0, 2, 3}}, {1, 0, 2, 3}},
        // Places 41 and worse score nothing and rank by place, once each.
        {"field", 45, {5}, {{}}, {}},
    };
    for (auto &c : cases) {
        // This series and its events live on the stack and never enter series_tab, so TearDown
        // does not try to free them.
        series s = {};
        series_event ev[2] = {};
        // The player counts as an entrant but not as a robot.
        s.robots = c.entrants - 1;
        s.events = ev;
        s.event_count = (int)c.closes.size();
        s.completed = s.event_count;
        for (int k = 0; k < s.event_count; k++) {
            int pts[] = {10, 8, 6, 4};
            // From the fifth place on, every table entry is worth 1, so in the 45-rider case many
            // entrants tie and their place must separate them.
            for (int p = 0; p < SERIES_TABLE_POINTS; p++)
                ev[k].place_points[p] = p < 4 ? pts[p] : 1;
            ev[k].round_points[0] = c.closes[k];
            // An event without listed places gets them in reverse: with 45 entrants, entrant 0 is
            // at place 44 and entrant 44 at place 0.
            for (int m = 0; m < c.entrants; m++)
                ev[k].places[m] = c.places[k].empty() ? c.entrants - 1 - m : c.places[k][m];
        }
        // Fills in the expected ranks by the same reverse rule, since there rank and place must
        // agree.
        if (c.ranks.empty())
            for (int m = 0; m < c.entrants; m++)
                c.ranks.push_back(c.entrants - 1 - m);
        series_rank_rounds(&s);
        for (int m = 0; m < c.entrants; m++)
            EXPECT_EQ(ev[s.event_count - 1].round_ranks[m], c.ranks[m]) << c.what << " " << m;
    }
}

// One bad value anywhere refuses the whole file, so the series count stays 0 and no partly read
// series is listed.
TEST_F(Series, MalformedFilesAreRefused)
{
    // A valid event that the cases reuse, so that the fault under test lies elsewhere in the text.
    std::string ev = "E rabbithill 0 2\n" + points({1}) + points({1});
    struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no skill", "Cup 0"},
        {"too many robots", "Cup 160 Expert\n"},
        {"negative robots", "Cup -1 Expert\n1\n" + ev},
        {"short roster", "Cup 3 Expert 1 2"},
        {"no event count", "Cup 1 Expert 5 x"},
        {"negative events", "Cup 0 Expert -1\n"},
        {"too many events", "Cup 0 Expert 100000\n" + ev},
        {"unknown track", "Cup 0 Expert 1\nE moon 0 2\n" + points({1}) + points({1})},
        {"short points", "Cup 0 Expert 1\nE rabbithill 0 2 1 2 3"},
        {"huge points", "Cup 0 Expert 1\nE rabbithill 0 2\n" + points({2000000}) + points({1})},
        {"negative laps", "Cup 0 Expert 1\nE rabbithill 0 -2\n" + points({1}) + points({1})},
        {"events missing", "Cup 0 Expert 2\n" + ev},
        {"unclosed quote", "\"" + std::string(1100, 'x') + "\" 0 Expert 1\n" + ev},
    };
    for (const auto &c : cases)
        EXPECT_EQ(load(c.text), 0) << c.what;
    // Reading stops after the announced number of events, so words behind the last one do no harm.
    EXPECT_EQ(load("Cup 0 Expert 1\n" + ev + " trailing words"), 1);
}

// Refusal goes by the name alone. "series/../series/cup.series" leads back to a file that exists
// and is still turned down, as are absolute paths, backslash paths and other endings.
TEST_F(Series, NamesLeavingTheFoldersAreRefused)
{
    // Puts a real file on disk for the one accepted name. It has no events, which is allowed.
    load("Cup 0 Expert 0\n");
    struct {
        const char *name;
        int accepted;
    } cases[] = {
        {"../series/cup.series", 0}, {"series/../series/cup.series", 0},
        {"/tmp/x.series", 0},        {"series\\..\\..\\x.series", 0},
        {"series/cup.series", 1},    {"series/cup.series.txt", 0},
    };
    for (const auto &c : cases) {
        // The list of names ends with a null pointer and replaces fs_list, so names no folder
        // listing would give can be tried.
        const char *names[] = {c.name, nullptr};
        series_load_from(names, tracks);
        EXPECT_EQ(series_tab.count, c.accepted) << c.name;
    }
}

// Numbers are taken in groups of four, one per entrant, and a group counts when it is complete and
// its places lie in 1 to 4. Reading ends at the first bad group, and groups beyond the four events
// are ignored.
TEST_F(Series, StandingsReadOnlyWholeGoodLines)
{
    struct {
        const char *what, *text;
        int completed;
    } cases[] = {
        {"short third line", "1 2 3 4 \n2 1 3 4 \n1 2 \n", 2},
        {"line breaks ignored", "1 2\n3 4 2 1 3 4", 2},
        {"place 0", "1 2 3 4 \n0 1 2 3 \n", 1},
        {"place past the field", "5 1 2 3 \n", 0},
        {"not a number", "1 2 x 4 \n", 0},
        {"more lines than events", "1 2 3 4 \n1 2 3 4 \n1 2 3 4 \n1 2 3 4 \n1 2 3 4 \n", 4},
    };
    for (const auto &c : cases) {
        // The standings are read while the series loads, so they must be on disk before load is
        // called.
        spill(user + "series/cup.series_standings", c.text);
        ASSERT_EQ(load(three_robots()), 1) << c.what;
        EXPECT_EQ(series_tab.list[0].completed, c.completed) << c.what;
    }
}

// The new standings go to a ".tmp" file beside the old one, so a save that fails early leaves the
// old file as it was.
TEST_F(Series, FailedWriteLeavesOldStandingsWhole)
{
    ASSERT_EQ(load(three_robots()), 1);
    series &s = series_tab.list[0];
    series_runner order[] = {{1, nullptr}, {0, "30"}, {0, "7"}, {0, "12"}};
    ASSERT_TRUE(series_record_places(&s, order, 4));
    ASSERT_TRUE(series_save_standings(&s));
    std::string before = standings();
    EXPECT_EQ(before, "4 3 2 1 \n");
    // The temporary file's place is taken: the save must fail.
    std::string tmp = user + "series/cup.series_standings.tmp";
    // A folder with the temporary file's name cannot be opened for writing, which forces the
    // failure.
    ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
    ASSERT_TRUE(series_record_places(&s, order, 4));
    EXPECT_FALSE(series_save_standings(&s));
    EXPECT_EQ(standings(), before);
    // The second event stays recorded in memory although it was not saved.
    EXPECT_EQ(s.completed, 2);
    rmdir(tmp.c_str());
    // With the name free again, the next save writes both events, so the failed one is not lost.
    EXPECT_TRUE(series_save_standings(&s));
    EXPECT_EQ(standings(), "4 3 2 1 \n4 3 2 1 \n");
}

// A robot's gate kind is 1000 plus its rider number, so "12" becomes 1012. The player's gate has
// GATE_HUMAN and an empty gate 0.
TEST_F(Series, GateKindsFollowThePreviousEvent)
{
    ASSERT_EQ(load(three_robots()), 1);
    series &s = series_tab.list[0];
    int kinds[TRACK_SLOTS];
    ASSERT_TRUE(series_gate_kinds(&s, kinds));
    // Before any event there are no results to go by, so the field stands in entrant order from
    // gate 0.
    int first[] = {1012, 1007, 1030, GATE_HUMAN, 0};
    for (int g = 0; g < 5; g++)
        EXPECT_EQ(kinds[g], first[g]) << g;
    series_runner order[] = {{0, "7"}, {1, nullptr}, {0, "30"}, {0, "12"}};
    series_record_places(&s, order, 4);
    ASSERT_TRUE(series_gate_kinds(&s, kinds));
    // Last finisher first, on gates 6, 8, 10, 12.
    int later[][2] = {{6, 1012}, {8, 1030}, {10, GATE_HUMAN}, {12, 1007}, {0, 0}, {7, 0}};
    for (auto &g : later)
        EXPECT_EQ(kinds[g[0]], g[1]) << g[0];
    // After the last event there is no further gate to line up for.
    s.completed = 4;
    EXPECT_FALSE(series_gate_kinds(&s, kinds));
}

// Each event closes a round worth 10, 6, 3, 1. Entrant 0 gets 10+6 = 16, entrant 1 gets 3+1 = 4,
// entrant 2 gets 1+3 = 4 and the player 6+10 = 16.
TEST_F(Series, TotalsAndStandingsOrder)
{
    ASSERT_EQ(load(three_robots()), 1);
    series &s = series_tab.list[0];
    series_runner a[] = {{0, "12"}, {1, nullptr}, {0, "7"}, {0, "30"}};
    series_runner b[] = {{1, nullptr}, {0, "12"}, {0, "30"}, {0, "7"}};
    series_record_places(&s, a, 4);
    series_record_places(&s, b, 4);
    int totals[TRACK_SLOTS], latest[TRACK_SLOTS];
    series_totals(&s, 3, totals, latest);
    int want[] = {16, 4, 4, 16};
    for (int m = 0; m < 4; m++)
        EXPECT_EQ(totals[m], want[m]) << m;
    series_standing rows[4];
    for (int m = 0; m < 4; m++)
        rows[m] = {m, totals[m], latest[m]};
    // Both ties are settled by the latest round: the player was first there against second for
    // "12", and "30" was third against fourth for "7".
    qsort(rows, 4, sizeof rows[0], series_cmp_standings);
    int order[] = {3, 0, 2, 1}; // equal totals: the better latest rank
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(rows[i].entrant, order[i]) << i;
}

// The race that ends: robots "12", "7", "30" on slots 1..3 and the player
// on slot 0, second in the running order.
TEST_F(Series, RaceOrderPlacesRobotsAndOnlyACleanPlayer)
{
    struct {
        const char *what;
        int finished, cut, final_results;
        const char *line;
    } cases[] = {
        {"clean finish", 1, 0, 0, "1 3 4 2 \n"},
        {"still racing", 0, 0, 0, "1 2 3 4 \n"},
        {"finished with a cut", 1, 1, 0, "1 2 3 4 \n"},
        {"final results", 0, 1, 1, "1 3 4 2 \n"},
    };
    for (const auto &c : cases) {
        // Without this the next case would load the line written by the one before and record its
        // second event.
        remove((user + "series/cup.series_standings").c_str());
        ASSERT_EQ(load(three_robots()), 1);
        memset(&world_state, 0, sizeof world_state);
        const char *numbers[] = {"", "12", "7", "30"};
        rider riders[4];
        memset(riders, 0, sizeof riders);
        for (int i = 0; i < 4; i++) {
            rider *r = &riders[i];
            util_array_init(&r->gate_ticks, sizeof(int));
            snprintf(r->assets.number_text, sizeof r->assets.number_text, "%s", numbers[i]);
            // A gate tick of -1 marks a gate the rider missed, which is the cut. Only the player
            // can have one here.
            int ticks[] = {100, i == 0 && c.cut ? -1 : 200, 300};
            for (int g = 0; g < 3; g++)
                timing_set_gate_tick(r, g, ticks[g]);
            r->gates_passed = 3;
            r->finished = i == 0 ? c.finished : 0;
            world_state.slot_riders[i] = r;
            world_state.slot_kinds[i] = i == 0 ? WORLD_KIND_LOCAL : WORLD_KIND_ROBOT;
        }
        int slots[] = {1, 0, 2, 3};
        // Both lists hold the same order, so the cases differ through the player's state and the
        // final results flag alone. Slot 1 leads, which is "12", and the player on slot 0 is
        // second.
        for (int j = 0; j < 4; j++)
            race_standings[j] = race_results[j] = {slots[j], 3, 300};
        race_standings_count = race_results_count = 4;
        race.results_final = c.final_results;
        race.final_lap = RACE_NOT_FIXED; // finished only as the rider says, whatever ran before
        // load has replaced the series, so the event is entered anew for each case.
        ASSERT_TRUE(series_enter(0));
        series_record_event();
        EXPECT_EQ(standings(), c.line) << c.what;
        EXPECT_EQ(series_tab.entered, SERIES_NONE) << c.what;
        for (rider &r : riders)
            util_array_free(&r.gate_ticks);
        // The world still points at riders on this loop's stack, so it is cleared before they go
        // out of scope.
        memset(&world_state, 0, sizeof world_state);
    }
    race_standings_count = race_results_count = 0;
    race.results_final = 0;
}

} // namespace
