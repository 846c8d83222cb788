// Command-line errors, missing game data and a window that cannot open:
// messages, exit statuses, and nothing written before the error.
#include <gtest/gtest.h>

#include "e2e_run.h"

namespace {

// Runs the game with arguments or surroundings that end it early and checks it from outside, by
// exit status, standard error, log and files left behind. A test prepares an e2e_run, changes what
// the case needs, runs the game to its exit, reads the results and calls e2e_finish last. Passing
// 0 to e2e_prepare starts without a settings file.
struct cmdline_case {
    std::vector<std::string> args;
    // Compared for equality with the whole of standard error, so an extra line fails the case too.
    const char *message;
};

TEST(Cmdline, ErrorsEndBeforeAnythingStarts)
{
    // After "--" a leading dash no longer marks an option, so "-x" and "-y" count as two files. In
    // the last row --bikes takes its 3, warns and lets parsing go on to --warp=1, which is the
    // error.
    const cmdline_case cases[] = {
        {{"--frobnicate"}, "bad option '--frobnicate'\n"},
        {{"-"}, "bad option '-'\n"},
        {{"one.qzdemo", "two.qzdemo"}, "Too many files!\n"},
        {{"--", "-x", "-y"}, "Too many files!\n"},
        {{"--texture-detail"}, "Bad arg for --texture-detail\n"},
        {{"--texture-detail=x"}, "Bad arg for --texture-detail\n"},
        {{"--ground-texture-detail", "x"}, "Bad arg for --ground-texture-detail\n"},
        {{"--roostfrequency", "x"}, "Bad arg for --roostfrequency\n"},
        {{"--erode", "x"}, "Bad arg for --erode\n"},
        {{"--detail", "x"}, "Bad arg for --detail\n"},
        {{"--max-detail-distance", "x"}, "Bad arg for --max-detail-distance\n"},
        {{"--lod-scale", "x"}, "Bad arg for --lod-scale\n"},
        {{"--lod-bias", "x"}, "Bad arg for --lod-bias\n"},
        {{"--lock-fps", "x"}, "Bad arg for --lock-fps\n"},
        {{"--fake-lag", "x"}, "Bad arg for --fake-lag\n"},
        {{"--fake-loss", "x"}, "Bad arg for --fake-loss\n"},
        {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n"},
        {{"--bikes", "3", "--warp=1"},
         "--bikes doesn't do anything anymore\nbad option '--warp=1'\n"},
    };
    for (const cmdline_case &c : cases) {
        e2e_run r;
        e2e_prepare(&r, 0);
        EXPECT_EQ(e2e_run_to_exit(&r, c.args), 1) << c.args[0];
        EXPECT_EQ(e2e_stderr(&r), c.message) << c.args[0];
        EXPECT_TRUE(e2e_list_tree(r.home).empty()) << c.args[0];
        e2e_finish(&r);
    }
}

TEST(Cmdline, OpenHomeShowsTheUserFolderAndEnds)
{
    e2e_run r;
    e2e_prepare(&r, 0);
    // A bad option alone gives status 1, so 0 shows that --open-home ended the run before the next
    // argument counted. The PATH leaves no program to be found for showing the folder.
    EXPECT_EQ(e2e_run_to_exit(&r, {"--open-home", "--frobnicate"}, {"PATH=/nonexistent"}), 0);
    EXPECT_TRUE(e2e_file_exists(r.home + "/Trelvane"));
    EXPECT_FALSE(e2e_file_exists(e2e_user_file(&r, "lastlog.txt")));
    e2e_finish(&r);
}

TEST(Cmdline, MissingGameDataIsAFailure)
{
    e2e_run r;
    e2e_prepare(&r, 0);
    std::string empty = ts_temp_dir("e2e_nodata");
    r.data = empty;
    EXPECT_EQ(e2e_run_to_exit(&r, {}), 1);
    EXPECT_NE(e2e_stderr(&r).find("Can't find game data"), std::string::npos);
    EXPECT_EQ(e2e_log(&r).find("Creating window"), std::string::npos);
    e2e_finish(&r);
}

TEST(Cmdline, RecordAudioFileThatCannotBeOpenedIsAnError)
{
    e2e_run r;
    e2e_prepare(&r, 1);
    // /dev/null is no directory, so opening a file below it fails even for root, whom permissions
    // would not stop.
    EXPECT_EQ(e2e_run_to_exit(&r, {"--record-audio", "/dev/null/audio.raw"}), 1);
    EXPECT_EQ(e2e_stderr(&r),
              "Can't open \"/dev/null/audio.raw\" for --record-audio: Not a directory\n");
    EXPECT_EQ(e2e_log(&r).find("Creating window"), std::string::npos);
    EXPECT_NE(e2e_log(&r).find("Deallocating bikes"), std::string::npos);
    e2e_finish(&r);
}

TEST(Cmdline, WindowThatCannotOpenIsAFailure)
{
    e2e_run r;
    e2e_prepare(&r, 1);
    // Forcing the x11 driver with an empty DISPLAY keeps SDL from falling back to another video
    // driver.
    EXPECT_EQ(e2e_run_to_exit(&r, {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}), 1);
    EXPECT_NE(e2e_log(&r).find("Can't open the game window"), std::string::npos);
    EXPECT_NE(e2e_log(&r).find("Deallocating bikes"), std::string::npos);
    e2e_finish(&r);
}

} // namespace
