// Command-line reading: messages, statuses and the values options set.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "game/shell/loop.h"
#include "game/shell/shell_options.h"

namespace {

// Runs the command-line reader on made-up arguments and checks its status, its messages and the
// values it sets. parse builds an argv, fills both option structs with their defaults, lets
// shell_parse_args read the arguments and returns everything in one parsed. The argument strings
// live in static storage that the next parse call replaces, so string pointers in a result should
// be checked before parsing again. The last test skips the command line and derives options from
// settings.
struct parsed {
    int result;
    std::string err;
    const char *demo;
    shell_options o;
    loop_state l;
};

parsed parse(std::vector<const char *> args)
{
    static std::vector<std::string> keep; // argv strings outlive the call
    // All strings are stored before any pointer to them is taken. Adding them one by one could
    // move earlier ones as the vector grows and leave argv pointing at freed memory.
    keep.assign(args.begin(), args.end());
    static std::vector<char *> argv;
    argv.clear();
    // Fills the program name's place, so the test arguments start at index 1.
    argv.push_back((char *)"trelvane");
    for (std::string &s : keep)
        argv.push_back(s.data());
    // Ends argv with a null as C does; the count given to the cursor leaves it out.
    argv.push_back(0);
    parsed p;
    // Defaults go in first, because the reader changes just what the options name and keeps the
    // old value when an integer is unreadable.
    shell_options_defaults(&p.o);
    loop_state_defaults(&p.l);
    opt_cursor c;
    opt_cursor_init(&c, (int)argv.size() - 1, argv.data());
    char *buf = 0;
    size_t len = 0;
    FILE *err = open_memstream(&buf, &len);
    p.result = shell_parse_args(&c, &p.o, &p.l, &p.demo, err);
    // buf and len are sure to be up to date only after a flush or close, so the stream is closed
    // before buf is read. The buffer then belongs to the caller, who frees it.
    fclose(err);
    p.err = buf ? buf : "";
    free(buf);
    return p;
}

// The arguments leave out the program name, and the message must match in full, newline included.
struct error_case {
    std::vector<const char *> args;
    const char *message;
};

TEST(ShellArgs, ErrorsGiveTheirMessageAndFail)
{
    // Covers unknown options, a second file, missing values and values that are not numbers. An
    // unknown option is quoted whole, with its joined value, and --chase-center needs three
    // numbers, so "1,2" fails.
    const error_case cases[] = {
        {{"--frobnicate"}, "bad option '--frobnicate'\n"},
        {{"-x"}, "bad option '-x'\n"},
        {{"--fugly=1"}, "bad option '--fugly=1'\n"},
        {{"a.qzdemo", "b.qzdemo"}, "Too many files!\n"},
        {{"--texture-detail"}, "Bad arg for --texture-detail\n"},
        {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n"},
        {{"--ground-texture-detail=q"}, "Bad arg for --ground-texture-detail\n"},
        {{"--roostfrequency", "many"}, "Bad arg for --roostfrequency\n"},
        {{"--erode", "z"}, "Bad arg for --erode\n"},
        {{"--detail"}, "Bad arg for --detail\n"},
        {{"--max-detail-distance", "far"}, "Bad arg for --max-detail-distance\n"},
        {{"--lod-scale", ""}, "Bad arg for --lod-scale\n"},
        {{"--lod-bias", "-"}, "Bad arg for --lod-bias\n"},
        {{"--lock-fps", "fast"}, "Bad arg for --lock-fps\n"},
        {{"--fake-lag", "x"}, "Bad arg for --fake-lag\n"},
        {{"--fake-loss", "x"}, "Bad arg for --fake-loss\n"},
        {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n"},
    };
    for (const error_case &c : cases) {
        parsed p = parse(c.args);
        EXPECT_EQ(p.result, SHELL_ARGS_ERROR) << c.args[0];
        EXPECT_EQ(p.err, c.message) << c.args[0];
    }
}

TEST(ShellArgs, ValueJoinedOrFollowingIsTheSame)
{
    for (const std::vector<const char *> &args :
         {std::vector<const char *>{"--texture-detail", "9"},
          std::vector<const char *>{"--texture-detail=9"}}) {
        parsed p = parse(args);
        ASSERT_EQ(p.result, SHELL_ARGS_OK);
        // The one option sets both the texture level and the ground ring level.
        EXPECT_EQ(p.o.texture_level, 4);
        EXPECT_EQ(p.o.ground_ring_level, 4);
    }
}

TEST(ShellArgs, DoubleDashEndsOptions)
{
    // After the double dash even --warp is a file name, so warp stays off and the demo gets that
    // name.
    parsed p = parse({"--", "--warp"});
    ASSERT_EQ(p.result, SHELL_ARGS_OK);
    EXPECT_EQ(p.l.warp, 0);
    EXPECT_STREQ(p.demo, "--warp");
    // A closing double dash with nothing after it is no error and names no file.
    p = parse({"--warp", "--"});
    EXPECT_EQ(p.result, SHELL_ARGS_OK);
    EXPECT_EQ(p.l.warp, 1);
    EXPECT_EQ(p.demo, nullptr);
    // Files before and after the double dash count together, so this makes two.
    p = parse({"x.qzdemo", "--", "--warp"});
    EXPECT_EQ(p.result, SHELL_ARGS_ERROR);
    EXPECT_EQ(p.err, "Too many files!\n");
}

TEST(ShellArgs, BikesIsIgnoredWithANote)
{
    parsed p = parse({"--bikes", "7", "--warp"});
    EXPECT_EQ(p.result, SHELL_ARGS_OK);
    // Text on the error stream does not by itself mean failure: the status is OK and --warp is
    // still read.
    EXPECT_EQ(p.err, "--bikes doesn't do anything anymore\n");
    EXPECT_EQ(p.l.warp, 1);
}

TEST(ShellArgs, OpenHomeStopsReading)
{
    // --frobnicate would be an error if it were read; the empty message shows that reading stopped
    // before it.
    parsed p = parse({"--open-home", "--frobnicate"});
    EXPECT_EQ(p.result, SHELL_ARGS_OPEN_HOME);
    EXPECT_EQ(p.err, "");
}

TEST(ShellArgs, ValuesAreClampedAndSet)
{
    // Mixes joined and separate values in one long line. Any value its option failed to take would
    // count as a file, and together with demo.qzdemo would give "Too many files!", so an OK status
    // also shows that each value was taken.
    parsed p = parse({"--roostfrequency",
                      "5000",
                      "--erode=-3",
                      "--lod-scale",
                      "1e9",
                      "--fake-lag",
                      "250",
                      "--fake-loss=150",
                      "--max-detail-distance",
                      "40",
                      "--lock-fps",
                      "30",
                      "--chase-center",
                      "1,2.5,-3",
                      "--depth",
                      "24bit",
                      "--draw-fps",
                      "x",
                      "--width",
                      "800",
                      "--height=600",
                      "--connect",
                      "trelvane:host:19801",
                      "--track",
                      "rabbithill",
                      "--password",
                      "pw",
                      "--record-audio",
                      "out.raw",
                      "--nosound",
                      "--hidden-hud",
                      "--hidden-pause",
                      "--super-debug",
                      "--editor",
                      "--learn",
                      "--rotate-lineup",
                      "3",
                      "demo.qzdemo"});
    ASSERT_EQ(p.result, SHELL_ARGS_OK) << p.err;
    // Out-of-range values are moved to the nearest limit instead of being refused: 5000 becomes
    // 1000, an erosion of -3 becomes 0, a scale of 1e9 becomes 1e6 and a loss of 150 becomes 100.
    EXPECT_EQ(p.o.roost_percentage, 1000);
    EXPECT_EQ(p.o.erosion, 0.0f);
    EXPECT_FLOAT_EQ(p.o.lod_scale, 1e6f);
    // The option is in milliseconds and the field in seconds, so 250 is stored as 0.25.
    EXPECT_DOUBLE_EQ(p.o.fake_lag, 0.25);
    EXPECT_EQ(p.o.fake_loss, 100);
    EXPECT_EQ(p.o.max_detail_distance, 40.0f);
    // Set along with the detail distance, although no option here names it.
    EXPECT_EQ(p.o.detail_fade_end, 45.0f);
    EXPECT_EQ(p.l.lock_fps, 30.0f);
    EXPECT_EQ(p.l.chase_centre[1], 2.5f);
    EXPECT_EQ(p.l.chase_centre[2], -3.0f);
    // The number at the start of "24bit" is used and the letters after it are ignored.
    EXPECT_EQ(p.l.colour_depth, 24);
    // "x" is taken as the value and gives 0, where --lock-fps would report a bad argument.
    EXPECT_EQ(p.o.draw_fps, 0);
    EXPECT_EQ(p.o.width, 800);
    EXPECT_EQ(p.o.height, 600);
    // The leading "trelvane:" is removed, which leaves host and port.
    EXPECT_STREQ(p.o.connect_target, "host:19801");
    EXPECT_EQ(p.o.start_track, nullptr); // a connected game takes the server's track
    EXPECT_STREQ(p.o.password, "pw");
    EXPECT_STREQ(p.l.record_audio_name, "out.raw");
    EXPECT_EQ(p.l.no_sound, 1);
    EXPECT_EQ(p.l.hud_on, 0);
    EXPECT_EQ(p.l.pause_text_on, 0);
    EXPECT_EQ(p.o.verbose, 2);
    EXPECT_EQ(p.o.editor, 1);
    EXPECT_EQ(p.o.learning, 1);
    EXPECT_EQ(p.o.rotate_lineup, 3);
    EXPECT_STREQ(p.demo, "demo.qzdemo");
}

TEST(ShellArgs, TrackAndConnectTargetForms)
{
    // Here the track comes before the connect option, and in the test above after it; the track is
    // dropped either way, so the order does not matter.
    parsed p = parse({"--track=rabbithill", "--connect", "example.org"});
    EXPECT_STREQ(p.o.connect_target, "example.org");
    EXPECT_EQ(p.o.start_track, nullptr);
    p = parse({"--track=rabbithill", "--connect=Trelvane:host"});
    EXPECT_STREQ(p.o.connect_target, "Trelvane:host"); // the prefix is matched exactly
    p = parse({"--track", "rabbithill"});
    EXPECT_STREQ(p.o.start_track, "rabbithill");
}

TEST(ShellArgs, ValuelessLastOptionsKeepTheirValues)
{
    // Unlike --texture-detail, these options are no error when their value is missing at the end
    // of the line.
    const char *const last[] = {"--width", "--depth",   "--rotate-lineup",
                                "--track", "--connect", "--record-audio"};
    for (const char *opt : last) {
        // The tested option goes last, after a good width and depth. When it is --width or --depth
        // itself, the value read earlier must survive.
        parsed p = parse({"--width", "1024", "--depth", "32", opt});
        ASSERT_EQ(p.result, SHELL_ARGS_OK) << opt;
        EXPECT_EQ(p.o.width, 1024) << opt;
        EXPECT_EQ(p.l.colour_depth, 32) << opt;
        EXPECT_EQ(p.o.start_track, nullptr);
        EXPECT_EQ(p.o.connect_target, nullptr);
        EXPECT_EQ(p.l.record_audio_name, nullptr);
    }
}

TEST(ShellArgs, UnreadableIntegersKeepThePreviousValue)
{
    // Words in place of these integers are accepted silently and leave the defaults, 640 and 0.
    parsed p = parse({"--width", "wide", "--rotate-lineup", "x"});
    ASSERT_EQ(p.result, SHELL_ARGS_OK);
    EXPECT_EQ(p.o.width, 640);
    EXPECT_EQ(p.o.rotate_lineup, 0);
}

TEST(ShellOptions, SettingsGiveTheDerivedValues)
{
    shell_options o;
    shell_options_defaults(&o);
    // In both calls the ring level is 10 less the second setting: 9 gives 1 here, and 0 gives 10
    // below.
    shell_options_from_settings(&o, 70, 9, 1, 50, 9, 1000);
    EXPECT_FLOAT_EQ(o.terrain_error_scale, 0.125f / 70);
    EXPECT_EQ(o.ground_ring_level, 1);
    EXPECT_EQ(o.ground_texture_size, 64);
    EXPECT_FLOAT_EQ(o.lod_scale, 1.0f);
    EXPECT_FLOAT_EQ(o.lod_bias, 0.0f);
    EXPECT_EQ(o.texture_level, 1);
    EXPECT_EQ(o.roost_percentage, 1000);
    // Fractions and values past the end of a range: a texture setting of 10.5 gives level 0 and
    // not a negative one, and 999.9 is cut to 999, not rounded.
    shell_options_from_settings(&o, 50, 0, 3, 0, 10.5, 999.9);
    EXPECT_EQ(o.ground_ring_level, 10);
    EXPECT_EQ(o.ground_texture_size, 256);
    EXPECT_FLOAT_EQ(o.lod_scale, 8.0f); // 2 cubed
    EXPECT_FLOAT_EQ(o.lod_bias, 50.0f);
    EXPECT_EQ(o.texture_level, 0);
    EXPECT_EQ(o.roost_percentage, 999);
}

} // namespace
