// The settings file: order of keys, round trips, clamping, bindings, bad
// lines and the save through a temporary file.
#include "game/rules/cfg.h"

#include "cfg_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <vector>

using namespace cfgtest;

namespace {

// Feeds settings text to the reader, saves the settings again and checks the text that comes out.
// A typical test passes lines through read_settings, which returns how many were refused, then has
// written_settings save to the temporary per-user folder and picks one value out with value_of.
// The settings are globals shared by the tests of the process. SetUp therefore has the default
// text captured before a test changes anything, and TearDown reads that text back in. Tests that
// run through a table of cases on the same setting also restore the defaults after each row.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders come first, since defaults() saves the settings on its first call and keeps
        // that text for the rest of the process. Were a setting changed before that call, every
        // later restore would bring back the changed value.
        root();
        defaults();
    }
    void TearDown() override { restore_defaults(); }
};

// Takes the part of each line before its first '='. A line without '=' is returned whole, because
// find gives npos and substr then runs to the end, so a stray line shows up as an unexpected key.
std::vector<std::string> keys_of(const std::string &text)
{
    std::vector<std::string> keys;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

// Builds the list in the order in which the keys must stand in the file. A key added to the
// settings has to be added here at the same place.
std::vector<std::string> expected_keys()
{
    std::vector<std::string> k = {"xres",  "yres",   "draw_fps", "draw_time", "draw_ping", "spy",
                                  "track", "record", "skill",    "minutes",   "laps"};
    char name[32];
    // Two digits with a leading zero: slot00 to slot39.
    for (int i = 0; i < 40; i++) {
        snprintf(name, sizeof name, "slot%02d", i);
        k.push_back(name);
    }
    k.insert(k.end(), {"ghost_fade_distance",
                       "time_trial_abort",
                       "bike",
                       "name",
                       "number",
                       "rider_texture",
                       "head_texture",
                       "bike_texture",
                       "wheel_texture",
                       "stability",
                       "leveling",
                       "roll_damping",
                       "roll_limit_angle",
                       "roll_limit_factor",
                       "steering_damping",
                       "steering_strength",
                       "max_steering_force",
                       "direct_steering",
                       "slow_damping_speed",
                       "slow_damping_factor",
                       "land_damping_falloff",
                       "land_damping_factor",
                       "arcade",
                       "front_brake",
                       "rear_brake",
                       "stop_wheelies",
                       "auto_shift",
                       "auto_dab",
                       "sticky_dab",
                       "reverse_steering",
                       "lean_indicator",
                       "auto_clutch_rpms",
                       "brake_torque",
                       "rear_brake_torque",
                       "max_dab_speed",
                       "front_sprocket_adjustment",
                       "rear_sprocket_adjustment",
                       "fork_compression_adjustment",
                       "fork_rebound_adjustment",
                       "fork_spring_rate_adjustment",
                       "fork_preload_adjustment",
                       "fork_oil_level_adjustment",
                       "shock_compression_adjustment",
                       "shock_rebound_adjustment",
                       "shock_spring_rate_adjustment",
                       "shock_preload_adjustment",
                       "rider_yspring",
                       "rider_ydamping",
                       "rider_zspring",
                       "rider_zdamping",
                       "rider_mass_distribution",
                       "video_mode",
                       "server_name"});
    // The server history follows server_name directly, as server_name_hist00 to
    // server_name_hist15.
    for (int i = 0; i < 16; i++) {
        snprintf(name, sizeof name, "server_name_hist%02d", i);
        k.push_back(name);
    }
    k.insert(k.end(), {"ground_detail",
                       "ground_texture_detail",
                       "ground_texture_dim",
                       "ground_mipmaps",
                       "render_texture",
                       "use_shader",
                       "roost_density",
                       "lens_flare",
                       "hide_rider",
                       "rigid_camera",
                       "model_detail",
                       "model_texture_detail",
                       "fov",
                       "first_person_height",
                       "first_person_angle",
                       "volume",
                       "playback_mode",
                       "billboard_optimize_lookahead",
                       "throttle_key",
                       "front_brake_key",
                       "rear_brake_key",
                       "left_key",
                       "right_key",
                       "clutch_key",
                       "upshift_key",
                       "downshift_key",
                       "dab_key",
                       "back_up_key",
                       "lean_forward_key",
                       "lean_backward_key",
                       "pause_key",
                       "step_key",
                       "rewind_key",
                       "skip_key",
                       "prev_key",
                       "next_key",
                       "console_key",
                       "screenshot_key"});
    return k;
}

// Comparing the two lists as a whole catches a missing, extra, repeated or misplaced key.
TEST_F(Settings, FreshFileHoldsEveryKeyInOrder)
{
    EXPECT_EQ(keys_of(defaults()), expected_keys());
    // A few defaults as the player first sees them.
    EXPECT_EQ(value_of(defaults(), "xres"), "640");
    EXPECT_EQ(value_of(defaults(), "track"), "rabbithill");
    EXPECT_EQ(value_of(defaults(), "laps"), "5.000000");
    EXPECT_EQ(value_of(defaults(), "slot19"), "Human");
    EXPECT_EQ(value_of(defaults(), "slot17"), "Robot");
    EXPECT_EQ(value_of(defaults(), "slot23"), "Empty");
    // An empty value still has its line in the file; were the key missing, value_of would return
    // "(none)" instead.
    EXPECT_EQ(value_of(defaults(), "server_name_hist00"), "");
    EXPECT_EQ(value_of(defaults(), "dab_key"), "(k)right ctrl");
    EXPECT_EQ(value_of(defaults(), "rewind_key"), "(k)\\");
}

// Compares two written texts rather than the input, because writing changes the form of a number:
// roll_damping=12.5 comes out as 12.500000.
TEST_F(Settings, WriteReadWriteGivesTheSameBytes)
{
    EXPECT_EQ(written_settings(), defaults()); // a run without changes
    std::string changes =
        "xres=1024\nyres=768\nspy=1\ntrack=canyon\nskill=Expert\nminutes=12.5\n"
        "slot00=Robot (2 stroke)\nvideo_mode=Windowed\nserver_name=race.example.org\n"
        "server_name_hist03=10.0.0.7:19800\nfov=95.25\nrender_texture=Hardware/Copy\n"
        "bike=kx250f(2009)\nstability=33\nroll_damping=12.5\nname=Ann Lee\n"
        "throttle_key=(0.062500,0.937500)Joystick axis 1\nclutch_key=(k)left shift\n";
    // 0 means that no line was refused. A refused line would keep its default, and the two written
    // texts could still agree.
    ASSERT_EQ(read_settings(changes), 0);
    std::string first = written_settings();
    // Shows that the changes arrived; if reading did nothing, the comparison of the two texts
    // below would hold anyway.
    EXPECT_NE(first, defaults());
    // Back to the defaults, so that the second read has to set the changed values itself instead
    // of finding them still in place.
    restore_defaults();
    ASSERT_EQ(read_settings(first), 0);
    EXPECT_EQ(written_settings(), first);
    EXPECT_EQ(value_of(first, "track"), "canyon");
    EXPECT_EQ(value_of(first, "roll_damping"), "12.500000");
    EXPECT_EQ(value_of(first, "server_name_hist03"), "10.0.0.7:19800");
}

struct clamp_case {
    // Without its final newline, which the loop adds. One case holds two lines, to show that a
    // later render_texture overrides what the older key use_fbo chose.
    std::string line;
    const char *key;
    std::string expect; // the value as written afterwards
};

// Numbers outside the range of laps and minutes move to the nearest limit: laps=75 becomes 50 and
// minutes=-3 becomes 0. Text that is no number, a resolution out of range and an unknown choice
// leave the default, so laps=lots stays 5 and xres=100000 stays 640. Names of keys and choices
// must match exactly: "laps =7", "slot5" and "expert" have no effect. A trailing carriage return
// does no harm, and draw_fps=2x is read as 2.
TEST_F(Settings, ValuesAreClampedOrKept)
{
    // The long names at the end probe two different rules. A history entry of 126 characters is
    // kept, but one of 127 is refused and the entry stays empty. A server_name of 200 characters
    // is instead cut to its first 127. For fov, infinity, nan and an overflowing 1e999 give the
    // same 110.
    const clamp_case cases[] = {
        {"laps=75", "laps", "50.000000"},
        {"laps=lots", "laps", "5.000000"},
        {"minutes=-3", "minutes", "0.000000"},
        {"fov=inf", "fov", "110.000000"},
        {"fov=nan", "fov", "110.000000"},
        {"fov=1e999", "fov", "110.000000"},
        {"volume=3.5", "volume", "3.500000"},
        {"skill=expert", "skill", "Novice"},
        {"skill=Amateur", "skill", "Amateur"},
        {"laps =7", "laps", "5.000000"},
        {"laps=7\r", "laps", "7.000000"},
        {"xres=1280", "xres", "1280"},
        {"xres=100000", "xres", "640"},
        {"xres=0", "xres", "640"},
        {"yres=-480", "yres", "480"},
        {"xres=99999999999999999999", "xres", "640"},
        {"draw_fps=2x", "draw_fps", "2"},
        {"slot05=Robot", "slot05", "Robot"},
        {"slot5=Robot", "slot05", "Empty"},
        {"slot40=Robot", "slot39", "Empty"},
        {"use_fbo=No", "render_texture", "Hardware/Copy"},
        {"use_fbo=Yes", "render_texture", "Hardware/Direct"},
        {"use_fbo=Yes\nrender_texture=Software", "render_texture", "Software"},
        {"use_fbo=Maybe", "render_texture", "Hardware/Direct"},
        {"ground_texture_distance=9", "ground_detail", "70.000000"},
        {"server_name_hist01=" + std::string(126, 'h'), "server_name_hist01",
         std::string(126, 'h')},
        {"server_name_hist01=" + std::string(127, 'h'), "server_name_hist01", ""},
        {"server_name=" + std::string(200, 's'), "server_name", std::string(127, 's')},
    };
    for (const clamp_case &c : cases) {
        SCOPED_TRACE(c.line);
        // The count of refused lines is not checked, as the table mixes accepted and refused
        // lines; the written value decides.
        read_settings(c.line + "\n");
        EXPECT_EQ(value_of(written_settings(), c.key), c.expect);
        // Needed between rows: after laps=75 the setting is 50, and laps=lots in the next row
        // would then keep 50 instead of the expected default of 5.
        restore_defaults();
    }
}

struct binding_case {
    const char *value;
    // What cfg_parse_binding returns: 1 when the value was taken, 0 when it was refused and the
    // binding keeps what it had.
    int stored;
    const char *key_name;  // null: no key
    const char *axis_name; // null: no axis
    // A key is expected with the range 0 to 1. An axis may run downwards, as from -0.0625 to
    // -0.9375, but its two ends must be finite and differ.
    float low, high;
    const char *written; // the line's value afterwards
};

// Two numbers in parentheses make an axis binding; other text is a key name, with or without the
// "(k)" in front, and is written back with it. So "q" becomes "(k)q", and "(abc)z", whose
// parentheses hold no numbers, becomes the key "(abc)z". The three refused rows expect "x", the
// default throttle key.
TEST_F(Settings, BindingsKeepTheirForm)
{
    const binding_case cases[] = {
        {"(k)x", 1, "x", nullptr, 0, 1, "(k)x"},
        {"q", 1, "q", nullptr, 0, 1, "(k)q"},
        {"  (k)right ctrl", 1, "right ctrl", nullptr, 0, 1, "(k)right ctrl"},
        {"(k)", 1, "", nullptr, 0, 1, "(k)"},
        {"(abc)z", 1, "(abc)z", nullptr, 0, 1, "(k)(abc)z"},
        {"(-0.0625,-0.9375)Pad axis 2", 1, nullptr, "Pad axis 2", -0.0625f, -0.9375f,
         "(-0.062500,-0.937500)Pad axis 2"},
        {"(0.25,0.75)", 1, nullptr, "", 0.25f, 0.75f, "(0.250000,0.750000)"},
        {"(0.5,0.5)Pad axis 1", 0, "x", nullptr, 0, 1, "(k)x"},
        {"(nan,1)Pad axis 1", 0, "x", nullptr, 0, 1, "(k)x"},
        {"(0,inf)Pad axis 1", 0, "x", nullptr, 0, 1, "(k)x"},
    };
    for (const binding_case &c : cases) {
        SCOPED_TRACE(c.value);
        // The live throttle entry is parsed into directly, so written_settings below shows how the
        // same binding is saved.
        control_binding *b = &cfg_bindings[CFG_BIND_THROTTLE];
        EXPECT_EQ(cfg_parse_binding(b, c.value), c.stored);
        // Null is turned into "(null)" so that it differs from an empty name: "(k)" stores an
        // empty key name and "(0.25,0.75)" an empty axis name, and both are still written.
        EXPECT_STREQ(b->key_name ? b->key_name : "(null)", c.key_name ? c.key_name : "(null)");
        EXPECT_STREQ(b->axis_name ? b->axis_name : "(null)", c.axis_name ? c.axis_name : "(null)");
        EXPECT_FLOAT_EQ(b->axis_low, c.low);
        EXPECT_FLOAT_EQ(b->axis_high, c.high);
        EXPECT_EQ(value_of(written_settings(), "throttle_key"), c.written);
        // The refused rows depend on this: without it "(0.5,0.5)Pad axis 1" would leave the axis
        // of the row before it, not the key "x".
        restore_defaults();
    }
}

// With neither a key nor an axis name there is nothing to write, so the file has one line fewer
// than the full list. TearDown sets the key again from the default text.
TEST_F(Settings, BindingWithNeitherWritesNoLine)
{
    cfg_bindings[CFG_BIND_PAUSE].key_name = nullptr;
    std::string text = written_settings();
    EXPECT_EQ(value_of(text, "pause_key"), "(none)");
    EXPECT_EQ(keys_of(text).size(), expected_keys().size() - 1);
}

TEST_F(Settings, BadLinesAreSkippedWithAWarning)
{
    // 1513 characters in one line, with "xres=800" at the very end. A reader that took an overlong
    // line in pieces could apply that end as a setting.
    std::string long_line = "laps=" + std::string(1500, '1') + "xres=800";
    std::string text = "garbage\n\nfrobnicate=1\nlaps=zz\n" + long_line + "\nlaps=7\n" +
                       "record=Yes\nvideo_mode=1920x1080\n";
    // Of the eight lines, the empty one is passed over without being counted, and laps=7 and
    // record=Yes are accepted.
    EXPECT_EQ(read_settings(text), 5); // garbage, frobnicate, laps=zz, long line, video_mode
    std::string after = written_settings();
    // The good line after the refused ones still counts, so a bad line does not stop the reading.
    EXPECT_EQ(value_of(after, "laps"), "7.000000");
    EXPECT_EQ(value_of(after, "record"), "Yes");
    EXPECT_EQ(value_of(after, "xres"), "640"); // the long line's tail is no line of its own
}

// The rows run without a restore between them. A setting that a column failed to set would keep
// the value of the row before: roost density goes from 1000 to 0 and back to 1000.
TEST_F(Settings, GraphicsPresetColumns)
{
    struct {
        int column;
        double ground, model, roost;
        // Positions in the lists of choices, not amounts.
        int dim, render, shader, flare;
    } cases[] = {
        {0, 70, 50, 1000, 1, 0, 1, 1},
        {1, 50, 25, 0, 1, 2, 0, 0},
        {2, 70, 50, 1000, 2, 2, 1, 1},
        {3, 90, 75, 1000, 3, 2, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_EQ(cfg_graphics_preset_apply(c.column), 1);
        EXPECT_EQ(cfg_ground_detail.value, c.ground);
        EXPECT_EQ(cfg_model_detail.value, c.model);
        EXPECT_EQ(cfg_roost_density.value, c.roost);
        EXPECT_EQ(cfg_ground_texture_dim.index, c.dim);
        EXPECT_EQ(cfg_render_texture.index, c.render);
        EXPECT_EQ(cfg_use_shader.index, c.shader);
        EXPECT_EQ(cfg_lens_flare.index, c.flare);
    }
    // Column 4 does not exist: the call returns 0 and the ground detail stays at the 90 that
    // column 3 set.
    EXPECT_EQ(cfg_graphics_preset_apply(4), 0);
    EXPECT_EQ(cfg_ground_detail.value, 90);
}

// A bare name gets "(2008)" added; a name that already has its year comes back unchanged. The
// match is by exact case, so "CRF250" is returned as it is.
TEST(SettingsOldBikes, OldNamesMapToTheir2008Models)
{
    const char *cases[][2] = {
        {"crf250", "crf250(2008)"}, {"kx250f", "kx250f(2008)"},       {"rmz250", "rmz250(2008)"},
        {"yz250f", "yz250f(2008)"}, {"yz250f(2009)", "yz250f(2009)"}, {"CRF250", "CRF250"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(cfg_current_bike_name(c[0]), c[1]);
}

// The choice shows the long name, while the file holds the directory name.
TEST_F(Settings, TrackChoiceStoresTheDirectory)
{
    // Static, so the arrays still exist when TearDown clears the track list after the test body
    // has returned.
    static const char *const dirs[] = {"canyon", "rabbithill"};
    static const char *const names[] = {"Canyon Run", "Rabbit Hill"};
    // Read before the list is set: the name is kept in cfg_configured_track_name and looked up
    // once the tracks are known.
    read_settings("track=rabbithill\n");
    cfg_track_list_set(dirs, names, 2);
    EXPECT_EQ(cfg_track_select_dir(cfg_configured_track_name), 1);
    EXPECT_STREQ(cfg_choice_name(&cfg_track), "Rabbit Hill");
    // An unknown directory gives 0 and leaves the choice alone, so the file still names
    // rabbithill.
    EXPECT_EQ(cfg_track_select_dir("nowhere"), 0);
    EXPECT_EQ(value_of(written_settings(), "track"), "rabbithill");
}

// The save goes through "config.tmp" beside the real file, so a failure on the way leaves the old
// settings complete.
TEST_F(Settings, SaveReplacesTheFileWholeOrNotAtAll)
{
    std::string path = user_dir() + "config";
    spill(path, "old\n");
    read_settings("laps=9\n");
    ASSERT_EQ(cfg_write(), 1);
    EXPECT_EQ(value_of(ts_read_file(path), "laps"), "9.000000");
    struct stat st;
    EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0); // no temporary left behind

    // A temporary that cannot be created: the save fails, the file stays.
    std::string before = ts_read_file(path);
    // A directory of that name stands in the way, so the temporary file cannot be opened for
    // writing.
    mkdir((path + ".tmp").c_str(), 0755);
    // Makes the settings differ from the file, which holds 9 laps; a save that touched the file
    // would show.
    read_settings("laps=3\n");
    EXPECT_EQ(cfg_write(), 0);
    EXPECT_EQ(ts_read_file(path), before);
    // Left in place, the directory would make later saves in this process fail, and
    // written_settings would return "(write failed)" in other tests.
    rmdir((path + ".tmp").c_str());
}

// cfg_read returns 1 when it has read the per-user file and 0 when there is none, which the second
// call shows after the file is removed.
TEST_F(Settings, ReadFindsTheUserFile)
{
    spill(user_dir() + "config", "laps=11\nskill=Expert\n");
    EXPECT_EQ(cfg_read(), 1);
    EXPECT_EQ(cfg_laps.value, 11);
    EXPECT_EQ(cfg_skill.index, 2);
    remove((user_dir() + "config").c_str());
    EXPECT_EQ(cfg_read(), 0);
}

} // namespace
