// Runs with a window: the log banner, the window's title and size, and the
// orderly shutdown from SIGTERM, SIGINT and the close box.
#include <gtest/gtest.h>

#include <ctype.h>
#include <signal.h>

#include "e2e_fixture.h"

namespace {

// Opens the game's window, acts on it with signals, keys or the close box, and checks the window,
// the log and the saved files. Most launches wait for this text in the log, so that the window is
// there before a test measures it or sends it anything. The shutdown lines and the settings are
// read after the process has ended, because quitting is what writes them.
const char *const first_frame = "GL_EXTENSIONS: ";
const double limit = 60;

// Whether line is "[h:mm:ss.hh] " followed by text.
bool stamped(const std::string &line, const std::string &text)
{
    // The size check covers both reads in this condition, "[" and the first hour digit; the loop
    // below takes hours of more digits.
    size_t i = 0;
    if (line.size() < 2 || line[i++] != '[' || !isdigit((unsigned char)line[i]))
        return false;
    while (i < line.size() && isdigit((unsigned char)line[i]))
        i++;
    // A d in the pattern stands for one digit, other characters for themselves. For "[0:00:01.25]
    // WENK 0.31" i enters at 2 and leaves at 13, where the text begins.
    for (const char *p = ":dd:dd.dd] "; *p; p++, i++)
        if (i >= line.size() || (*p == 'd' ? !isdigit((unsigned char)line[i]) : line[i] != *p))
            return false;
    // Compares the whole rest of the line, so anything after text fails.
    return line.compare(i, std::string::npos, text) == 0;
}

size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    // Going on from p + 1 counts overlapping matches too: "aa" is found twice in "aaa".
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        n++;
    return n;
}

class Window : public e2e_windowed_test {};

TEST_F(Window, OpensTitledAtTheRequestedSizeAndLogsTheBanner)
{
    unsigned long w =
        e2e_launch(&r, {"--width=333", "--height", "222", "--bikes", "1"}, first_frame);
    ASSERT_NE(w, 0u) << e2e_log(&r);
    int width = 0, height = 0;
    std::string title;
    ASSERT_TRUE(e2e_window_info(w, &width, &height, &title));
    EXPECT_EQ(width, 333);
    EXPECT_EQ(height, 222);
    EXPECT_EQ(title, "Trelvane");
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string log = e2e_log(&r);
    // With no newline at all end1 + 1 wraps to 0 and end2 is npos as well, so the one check below
    // covers both.
    size_t end1 = log.find('\n'), end2 = log.find('\n', end1 + 1);
    ASSERT_NE(end2, std::string::npos);
    EXPECT_TRUE(
        stamped(log.substr(0, end1), "Logfile \"" + e2e_user_file(&r, "lastlog.txt") + "\" opened"))
        << log.substr(0, 200);
    EXPECT_TRUE(stamped(log.substr(end1 + 1, end2 - end1 - 1), "WENK 0.31"));
    EXPECT_EQ(e2e_stderr(&r), "--bikes doesn't do anything anymore\n");
}

TEST_F(Window, FirstStartIsFullScreenAtTheDesktopSize)
{
    // Replaces the run that the fixture prepared, whose settings would decide the video mode.
    e2e_finish(&r);
    e2e_prepare(&r, 0); // no settings file yet
    unsigned long w = e2e_launch(&r, {}, first_frame);
    ASSERT_NE(w, 0u) << e2e_log(&r);
    int width = 0, height = 0, sw = 0, sh = 0;
    std::string title;
    ASSERT_TRUE(e2e_window_info(w, &width, &height, &title));
    ASSERT_TRUE(e2e_screen_size(&sw, &sh));
    EXPECT_EQ(width, sw);
    EXPECT_EQ(height, sh);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    EXPECT_EQ(count(ts_read_file(e2e_user_file(&r, "config")), "video_mode=Default Fullscreen\n"),
              1u);
}

TEST_F(Window, QuitRequestsRunTheOrderlyShutdown)
{
    const char *const how[] = {"SIGTERM", "SIGINT", "close box"};
    for (int i = 0; i < 3; i++) {
        // The first turn uses the fixture's run; later ones need a fresh one, or lines from the
        // turn before could upset the counts.
        if (i > 0) {
            e2e_finish(&r);
            e2e_prepare(&r, 1);
        }
        ASSERT_NE(e2e_launch(&r, {"--width", "200", "--height", "150"}, first_frame), 0u) << how[i];
        if (i == 2) {
            ASSERT_TRUE(e2e_close_window(r.window));
            ASSERT_TRUE(e2e_wait(&r, limit)) << how[i];
        } else {
            e2e_stop(&r, i == 0 ? SIGTERM : SIGINT);
        }
        EXPECT_EQ(r.status, 0) << how[i];
        std::string log = e2e_log(&r);
        // The counts are case-sensitive, so "Deallocating bikes" does not match inside "Finished
        // deallocating bikes".
        for (const char *line : {"Deallocating bikes\n", "Finished deallocating bikes\n",
                                 "Window shutdown complete\n"})
            EXPECT_EQ(count(log, line), 1u) << how[i] << ": " << line;
        std::string config = ts_read_file(e2e_user_file(&r, "config"));
        EXPECT_EQ(count(config, "xres=200\n"), 1u) << how[i];
        EXPECT_EQ(count(config, "video_mode=Windowed\n"), 1u) << how[i];
    }
}

TEST_F(Window, QuitFromTheMainMenuEndsInOrder)
{
    ASSERT_NE(e2e_launch(&r, {"--width", "200", "--height", "150"}, first_frame), 0u);
    // Down to Quit (the rows do not wrap), open the exit screen, then any key
    // quits.
    std::vector<std::string> keys(10, "Down");
    keys.insert(keys.end(), {"Return", "x"});
    ASSERT_TRUE(e2e_keys(&r, keys));
    // No signal is sent here, so the process ending at all shows that the keys reached Quit.
    ASSERT_TRUE(e2e_wait(&r, limit));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(e2e_log(&r), "Window shutdown complete\n"), 1u);
    EXPECT_EQ(count(ts_read_file(e2e_user_file(&r, "config")), "xres=200\n"), 1u);
}

TEST_F(Window, ScreenshotKeySavesANumberedPicture)
{
    // With 007 as the one picture present, 008 shows that numbering goes on from it and does not
    // take the first free number.
    e2e_write_file(e2e_user_file(&r, "screenshot007.png"), "x");
    unsigned long w = e2e_launch(&r, {"--width", "200", "--height", "150", "--track", "rabbithill"},
                                 "MB texture memory used");
    ASSERT_NE(w, 0u) << e2e_log(&r);
    ASSERT_TRUE(e2e_keys(&r, {"Escape", "s"})); // the main menu first
    // Waits for the save to be logged before closing the window, so that the quit cannot overtake
    // the key.
    EXPECT_TRUE(e2e_wait_log(&r, "Saved \"screenshot008.png\"", limit)) << e2e_log(&r);
    ASSERT_TRUE(e2e_close_window(w));
    ASSERT_TRUE(e2e_wait(&r, limit));
    EXPECT_EQ(r.status, 0);
    std::string png = ts_read_file(e2e_user_file(&r, "screenshot008.png"));
    // The eight bytes of the PNG signature; an empty or shorter file compares unequal.
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
}

} // namespace
