// Bike setup: the stability preset, the keys that act on later ones, and
// setup files written and read back.
#include "game/rules/setup.h"

#include "cfg_test_support.h"
#include "game/rules/skin.h"

#include <gtest/gtest.h>

using namespace cfgtest;

namespace {

// The setup settings are global, so each test starts from the defaults and TearDown puts them back
// for whatever runs next.
class Setup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called for its effect, since the result is not used here.
        root();
        defaults();
    }
    void TearDown() override { restore_defaults(); }
};

// One row of the preset: the text given for stability and the settings that must follow from it.
struct stability_case {
    const char *value;
    double roll_damping, roll_limit_angle, roll_limit_factor, direct_steering;
    double slow_damping_factor, land_damping_falloff, land_damping_factor;
};

TEST_F(Setup, StabilityLineAppliesThePreset)
{
    // Values outside 0 to 100 act as the nearest end: 150 gives the same as 100, and -20 the same
    // as 0. In between the preset is not one straight line: roll damping gains 5 from 0 to 10 but
    // 2.5 from 90 to 100.
    const stability_case cases[] = {
        {"50", 65, 42.5, 21, 1, 1.75, 0.25, 2}, {"100", 80, 35, 32, 0, 2, 0.25, 2},
        {"150", 80, 35, 32, 0, 2, 0.25, 2},     {"0", 40, 90, 0, 1, 1, 0, 1},
        {"-20", 40, 90, 0, 1, 1, 0, 1},         {"10", 45, 67.5, 2.5, 1, 1, 0.0625, 1.25},
        {"90", 77.5, 35, 32, 0.5, 2, 0.25, 2},
    };
    for (const stability_case &c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(setup_read_key("stability", c.value), 1);
        EXPECT_DOUBLE_EQ(setup_roll_damping.value, c.roll_damping);
        EXPECT_DOUBLE_EQ(setup_roll_limit_angle.value, c.roll_limit_angle);
        EXPECT_DOUBLE_EQ(setup_roll_limit_factor.value, c.roll_limit_factor);
        EXPECT_DOUBLE_EQ(setup_direct_steering.value, c.direct_steering);
        EXPECT_DOUBLE_EQ(setup_slow_damping_factor.value, c.slow_damping_factor);
        EXPECT_DOUBLE_EQ(setup_land_damping_falloff.value, c.land_damping_falloff);
        EXPECT_DOUBLE_EQ(setup_land_damping_factor.value, c.land_damping_factor);
        // Leveling and the steering force limit come out the same whatever the stability.
        EXPECT_DOUBLE_EQ(setup_leveling.value, 20);
        EXPECT_DOUBLE_EQ(setup_max_steering_force.value, 400);
    }
}

// Lines act in file order. Stability 0 sets roll damping to 40 and the next line makes it 12,
// while the roll limit angle keeps the preset's 90.
TEST_F(Setup, AdvancedKeysAfterStabilityWin)
{
    // The result of read_settings is the number of lines it could not use, so 0 means that all
    // were accepted.
    ASSERT_EQ(read_settings("stability=0\nroll_damping=12\nbike=cr125\n"), 0);
    EXPECT_EQ(setup_roll_damping.value, 12);
    EXPECT_EQ(setup_roll_limit_angle.value, 90);
    ASSERT_EQ(read_settings("stability=100\n"), 0);
    EXPECT_EQ(setup_roll_damping.value, 80); // a later stability line resets them
}

// Graphics are checked against the bike in force when their line is read, so the bike has to come
// first. A bike line sets them back to "default", even one with an unknown name that leaves the
// bike unchanged.
TEST_F(Setup, BikeLineResetsTheBikeGraphics)
{
    // The file name joins a bike and its graphics. Of the two made here just the cr125 one is
    // blue, and rs50cr accepts "blue" but not "fire".
    make_data_file("bikes/crf250-fire.png");
    make_data_file("bikes/cr125-blue.png");
    struct {
        const char *lines;
        const char *bike;
        const char *graphics;
        int bad;
    } cases[] = {
        {"bike=crf250\nbike_texture=fire\n", "crf250(2008)", "fire", 0},
        {"bike_texture=fire\nbike=crf250(2007)\n", "crf250(2007)", "default", 1},
        {"bike=crf250\nbike_texture=fire\nbike=no_such_bike\n", "crf250(2008)", "default", 1},
        {"bike=rs50cr\nbike_texture=blue\n", "rs50cr", "blue", 0},
        {"bike=rs50cr\nbike_texture=fire\n", "rs50cr", "default", 1},
    };
    // Settings go back to the defaults after each case, so the starting bike is the same for all
    // of them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(read_settings(c.lines), c.bad);
        EXPECT_STREQ(cfg_choice_name(&setup_bike), c.bike);
        EXPECT_STREQ(cfg_choice_name(&setup_bike_texture), c.graphics);
        restore_defaults();
    }
}

// Text that is too long is shortened, not refused: the number keeps 3 characters and the name 63.
TEST_F(Setup, TextsAreCutToTheirCapacity)
{
    read_settings("number=12345\nname=" + std::string(80, 'n') + "\n");
    EXPECT_STREQ(cfg_text(&setup_number), "123");
    EXPECT_EQ(std::string(cfg_text(&setup_name)), std::string(63, 'n'));
}

// The result says whether the key belongs to the setup, not whether the value was good. Keys must
// match exactly, so "bike" with a space behind it is not taken.
TEST_F(Setup, OnlySetupKeysAreTaken)
{
    EXPECT_EQ(setup_read_key("laps", "3"), 0);
    EXPECT_EQ(setup_read_key("bike ", "cr125"), 0);
    EXPECT_EQ(setup_read_key("arcade", "maybe"), 1); // taken, value refused
    // Here the refused values do count, one for each line.
    EXPECT_EQ(read_settings("arcade=maybe\nstability=lots\n"), 2);
    EXPECT_STREQ(cfg_choice_name(&setup_arcade), "Yes");
}

// Writing, reading and writing again must give the same text, which covers every setting in the
// block without naming them one by one.
TEST_F(Setup, SetupFileRoundTrip)
{
    make_data_file("bikes/kx250f-green.png");
    ASSERT_EQ(read_settings("bike=kx250f(2009)\nbike_texture=green\nname=Ann Lee\nnumber=42\n"
                            "stability=50\nleveling=33\nstop_wheelies=Front Only\n"
                            "rider_mass_distribution=0.41\nfront_sprocket_adjustment=-2\n"),
              0);
    ASSERT_EQ(setup_file_write("race day"), 1);
    std::string saved = ts_read_file(user_dir() + "setups/race day");
    EXPECT_EQ(value_of(saved, "bike_texture"), "green");
    EXPECT_EQ(value_of(saved, "laps"), "(none)"); // the block alone

    // The values are wiped first, so what the second file holds can only have come from reading
    // the first.
    restore_defaults();
    // The two extra lines must neither make the read fail nor appear in the file written
    // afterwards.
    spill(user_dir() + "setups/race day", saved + "laps=2\nnot a setting line\n");
    ASSERT_EQ(setup_file_read("race day"), 1);
    EXPECT_EQ(cfg_laps.value, 5); // other keys are ignored
    ASSERT_EQ(setup_file_write("again"), 1);
    EXPECT_EQ(ts_read_file(user_dir() + "setups/again"), saved);
}

// The name check, the writer and the reader must all refuse the same names, so a path cannot get
// in through one of them.
TEST_F(Setup, SetupFileNamesStayInTheSetupsFolder)
{
    const char *bad[] = {"", ".", "..", "../config", "a/b", "a\\b"};
    for (const char *name : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(setup_file_name_ok(name), 0);
        EXPECT_EQ(setup_file_write(name), 0);
        EXPECT_EQ(setup_file_read(name), 0);
    }
    // One character over the limit is too long.
    EXPECT_EQ(setup_file_name_ok(std::string(SETUP_FILE_NAME_MAX + 1, 'x').c_str()), 0);
    // A dot inside a name is fine; just "." and ".." as whole names are refused.
    EXPECT_EQ(setup_file_name_ok("my.setup"), 1);
    // A good name without a file makes the read report failure.
    EXPECT_EQ(setup_file_read("missing"), 0);
}

} // namespace
