// Console line editing, history, chat limits and commands.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "base/util_console.h"
#include "game/rules/race.h"
#include "game/shell/shell_run.h"
#include "game/ui/console.h"
#include "net/net.h"
#include "terrain/track.h"
#include "tests/game/cfg_test_support.h"
#include "tests/support/ts_wiring.h"
#include "view/scene.h"

namespace {

// Sends keys to the console and checks the edit field, the history, the scroll position and the
// ring of printed lines. The enter key hands the typed line on as a command or as chat, and
// last_line reads the newest answer from the ring; some tests call console_execute directly for
// its result. SetUp restores the default settings and prepares the key codes before a test uses
// them, then empties the console and sets the clock. State such as race, net_conn and scene_stats
// is not reset by the fixture, so the tests that change it put it back themselves.
struct Console : ::testing::Test {
    void SetUp() override
    {
        cfgtest::restore_defaults();
        ASSERT_EQ(widget_keys_init(), 1);
        console_reset();
        util_console_clear();
        ts_wire();
        // Well past the first 2 seconds of a run, in which chat is refused.
        shell.loop.time.game_clock = 100;
    }
    void TearDown() override
    {
        cfgtest::restore_defaults();
        shell.loop.time.game_clock = 0;
    }
    void type(const char *text)
    {
        // The cast keeps bytes above 127 from becoming negative key codes where char is signed.
        for (const char *p = text; *p; p++)
            console_handle_key((unsigned char)*p);
    }
    void enter(const char *text)
    {
        type(text);
        console_handle_key(widget_keys.enter);
    }
    std::string last_line()
    {
        // The newest line is one behind next. Adding CONSOLE_LINES first keeps the index from
        // going negative: with next at 0 it gives the last slot, not -1. After a clear the result
        // is an empty string.
        int i = (util_console.next + CONSOLE_LINES - 1) % CONSOLE_LINES;
        return util_console.lines[i];
    }
};

// A refused line stays in the field to be sent again, while an accepted one empties the field and
// enters the history, even without a connection.
TEST_F(Console, ChatIsRateLimited)
{
    shell.loop.time.game_clock = 1.5; // the first 2 seconds of a run
    enter("hello");
    EXPECT_EQ(last_line(), "No one likes a spammer");
    EXPECT_STREQ(console_field.buffer, "hello");
    shell.loop.time.game_clock = 5;
    // Enter alone is enough, because "hello" is still in the field.
    console_handle_key(widget_keys.enter);
    EXPECT_EQ(last_line(), "Not connected to server");
    EXPECT_STREQ(console_field.buffer, "");
    EXPECT_STREQ(console_history.entries[1], "hello");
    // 1.5 seconds after the line accepted at 5, which is too soon.
    shell.loop.time.game_clock = 6.5;
    enter("again");
    EXPECT_EQ(last_line(), "No one likes a spammer");
    EXPECT_STREQ(console_field.buffer, "again");
}

// The unsent "new" survives a walk through the history: up shows the older line, down brings the
// text back, and going past either end changes nothing.
TEST_F(Console, HistoryRecallKeepsEdits)
{
    enter("/togglespy");
    type("new");
    console_handle_key(widget_keys.up);
    EXPECT_STREQ(console_field.buffer, "/togglespy");
    // The cursor goes to the end of the recalled line; "/togglespy" has 10 characters.
    EXPECT_EQ(console_field.cursor, 10);
    console_handle_key(widget_keys.up); // no older line
    EXPECT_STREQ(console_field.buffer, "/togglespy");
    console_handle_key(widget_keys.down);
    EXPECT_STREQ(console_field.buffer, "new");
    console_handle_key(widget_keys.down);
    EXPECT_STREQ(console_field.buffer, "new");
}

// Entry 1 is the newest line and higher entries are older. With a count of 100, entries 1 to 99
// hold 99 of the 120 lines, from 119 down to 119 - 98 = 21.
TEST_F(Console, HistoryDropsOldestAfterHundred)
{
    for (int i = 0; i < 120; i++)
        enter(("/bbopt " + std::to_string(i)).c_str());
    EXPECT_EQ(console_history.count, CONSOLE_HISTORY_ENTRIES);
    EXPECT_STREQ(console_history.entries[1], "/bbopt 119");
    EXPECT_STREQ(console_history.entries[99], "/bbopt 21");
}

TEST_F(Console, ScrollStaysInRange)
{
    for (int i = 0; i < 1000; i++)
        console_handle_key(widget_keys.page_up);
    EXPECT_EQ(console_scroll, CONSOLE_SCROLL_MAX);
    // One step down shows at once, so the presses beyond the limit were not added up.
    console_handle_key(widget_keys.page_down);
    EXPECT_EQ(console_scroll, CONSOLE_SCROLL_MAX - 1);
    for (int i = 0; i < 1000; i++)
        console_handle_key(widget_keys.page_down);
    EXPECT_EQ(console_scroll, 0);
}

TEST_F(Console, FullScrollShowsOldestLines)
{
    for (int i = 0; i < 1200; i++)
        util_console_print(("line " + std::to_string(i)).c_str());
    EXPECT_STREQ(util_console.lines[console_ring_line(49)], "line 1199");
    for (int i = 0; i < 1000; i++)
        console_handle_key(widget_keys.page_up);
    EXPECT_STREQ(util_console.lines[console_ring_line(0)], "line 200"); // the oldest kept
    EXPECT_STREQ(util_console.lines[console_ring_line(48)], "line 248");
}

struct CommandCase {
    const char *line;
    // 1 means that the line was handled, even if the answer is an error or a usage text. 0 is
    // given for an unknown command and for /pipe and /camangle without a viewed rider.
    int result;
    const char *printed; // null: nothing printed
};

// The order of the rows matters: /togglespy switches spy mode on from the 0 set here and the next
// row switches it off, and /bbopt reports the 8 set here before another row makes it 12.
TEST_F(Console, CommandMatching)
{
    cfg_spy = 0;
    cfg_billboard_optimize_lookahead = 8;
    const CommandCase cases[] = {
        {"/nosuch", 0, nullptr},
        {"/togglespyx", 0, nullptr},
        {"/pipe 1 2 3", 0, nullptr}, // no viewed rider
        {"/camangle 10 20", 0, nullptr},
        {"/togglespy", 1, "Spy mode ON"},
        {"\\togglespy", 1, "Spy mode OFF"},
        {"/bbopt", 1, "Billboard optimization window is now 8"},
        {"/bbopt 12", 1, "Billboard optimization window is now 12"},
        {"/fov 500", 1, "fov set"},
        {"/fovx", 1, "Usage: fov <degrees>"},
        {"/forcereload", 1, "Track will be reloaded on next restart"},
        {"/readsetup ../../x", 1, "Error reading setup"},
        {"/writesetup a/b", 1, "Error writing setup"},
    };
    for (const CommandCase &c : cases) {
        // Cleared for each row, so that an empty last line proves that this command printed
        // nothing.
        util_console_clear();
        EXPECT_EQ(console_execute(c.line), c.result) << c.line;
        EXPECT_EQ(last_line(), c.printed ? c.printed : "") << c.line;
    }
    // The 500 asked for above was limited to 170, and "/fovx" did not change it.
    EXPECT_DOUBLE_EQ(cfg_fov.value, 170);
    EXPECT_EQ(race.force_reload, 1);
    race.force_reload = 0;
}

TEST_F(Console, FpsHistogramPrintedAndCleared)
{
    // A different count in each bucket, so the printed line also proves which bucket belongs to
    // which label: the first to 128, the last to 1.
    for (int i = 0; i < LOOP_HISTOGRAM_BUCKETS; i++)
        shell.loop.time.histogram[i] = i + 1;
    EXPECT_EQ(console_execute("/fpshist"), 1);
    EXPECT_EQ(last_line(), "128=1 64=2 32=3 16=4 8=5 4=6 2=7 1=8 ");
    for (int i = 0; i < LOOP_HISTOGRAM_BUCKETS; i++)
        EXPECT_EQ(shell.loop.time.histogram[i], 0);
}

// renderstats starts the statistics afresh but the ground's counts, which
// belong to the terrain's drawing.
TEST_F(Console, RenderstatsKeepsTheGroundCounts)
{
    scene_stats.model_triangles_max = 900;
    scene_stats.ground_polygons_max = 700;
    scene_stats.decals = 12;
    EXPECT_EQ(console_execute("/renderstats"), 1);
    EXPECT_EQ(scene_stats.model_triangles_max, 0);
    EXPECT_EQ(scene_stats.ground_polygons_max, 700);
    EXPECT_EQ(scene_stats.decals, 12);
    memset(&scene_stats, 0, sizeof scene_stats);
}

TEST_F(Console, NamedemoNeedsRecording)
{
    // The command counts as handled, though without a recording it can only report that.
    EXPECT_EQ(console_execute("/namedemo mine"), 1);
    EXPECT_EQ(last_line(), "Not currently recording a demo");
}

TEST_F(Console, TrackInfoFile)
{
    cfgtest::root();
    race.loaded = 1;
    strcpy(race.track_dir, "hillside");
    current_track.first_lap_count = 3;
    current_track.normal_lap_count = 5;
    current_track.checkpoint_count = 6;
    // The bytes run 00, 11, 22 up to ff at k = 15. After that the cast drops the high part: 16 *
    // 17 = 272 gives 10 in hex, and k = 19 gives 43, the end of the expected hash.
    for (int k = 0; k < TRACK_DIGEST_SIZE; k++)
        track_digest[k] = (uint8_t)(k * 17);
    EXPECT_EQ(console_execute("/savetrackinfo"), 1);
    EXPECT_EQ(last_line(), "Track info saved to hillside.trackinfo");
    EXPECT_EQ(ts_read_file(cfgtest::user_dir() + "hillside.trackinfo"),
              "dir=hillside\nlongname=hillside\nfirstlap=3\nnormallap=5\ngatecount=6\n"
              "hash=00112233445566778899aabbccddeeff10213243\n");
    // A directory name that would leave the per-user folder writes nothing.
    strcpy(race.track_dir, "../evil");
    // Removes the message of the first save, so that the empty last line speaks for the second.
    util_console_clear();
    EXPECT_EQ(console_save_trackinfo(), 0);
    EXPECT_EQ(last_line(), "");
    race.loaded = 0;
    race.track_dir[0] = 0;
}

// Connected, a chat line goes to the server on the reliable channel and
// nothing is printed here: the server's copy comes back to be shown.
TEST_F(Console, ChatGoesToTheServerWhenConnected)
{
    net_init();
    // A socket and an own slot are set by hand, so no server is needed; the message is looked up
    // in the queue of the reliable channel.
    net_conn.socket = udp_open();
    net_conn.own_slot = 2;
    int lines = util_console.next;
    enter("hi all");
    EXPECT_STREQ(console_field.buffer, "");
    EXPECT_EQ(util_console.next, lines); // nothing printed
    ASSERT_EQ(net_conn.channel.queue_count, 1);
    const net_reliable_msg &m = net_conn.channel.queue[net_conn.channel.queue_head];
    // Byte 13 holds the message kind and the text starts at byte 14. The length counts no
    // terminator: 14 + 6 = 20 for "hi all".
    EXPECT_EQ(m.bytes[13], NET_REL_CHAT);
    EXPECT_EQ(std::string((const char *)m.bytes + 14, (size_t)(m.length - 14)), "hi all");
    // The connection is global; a later test expecting "Not connected to server" needs it gone.
    net_reset();
}

// readsetup notes the rider info for the server, read or not.
TEST_F(Console, ReadSetupNotesTheRiderInfo)
{
    // Cleared first, so that the 1 below can only come from this command.
    net_conn.rider_info_changed = 0;
    enter("/readsetup nosuchfile");
    EXPECT_EQ(net_conn.rider_info_changed, 1);
    net_conn.rider_info_changed = 0;
}

} // namespace
