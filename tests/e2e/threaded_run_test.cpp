// A whole run with the window on its message thread ([threaded:yes] in
// WENK_OPTIONS): start-up, a race started from the menus with the keys and
// run to its results, and the shutdown from the close box.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace {

const double limit = 240;

// The small built track with one robot, on gate 19.
std::string one_robot_config(void)
{
    std::string c = "video_mode=Windowed\ntrack=tinytrack\n";
    char line[32];
    for (int i = 0; i < 40; i++) {
        snprintf(line, sizeof line, "slot%02d=%s\n", i, i == 19 ? "Robot" : "Empty");
        c += line;
    }
    return c;
}

class ThreadedRun : public e2e_windowed_test {};

TEST_F(ThreadedRun, StartUpARaceAndShutdown)
{
    e2e_write_file(e2e_user_file(&r, "config"), one_robot_config());
    unsigned long w = e2e_launch(&r, {"--width", "64", "--height", "48", "--warp"}, "GL_VERSION",
                                 {"WENK_OPTIONS=[threaded:yes]"});
    ASSERT_NE(w, 0u) << e2e_log(&r);
    // Main menu: New Race. New Race: down to Laps, 5 -> 1, up to Start.
    std::vector<std::string> keys = {"Return"};
    keys.insert(keys.end(), 6, "Down");
    keys.insert(keys.end(), 4, "Left");
    keys.insert(keys.end(), 5, "Up");
    keys.push_back("Return");
    EXPECT_TRUE(e2e_keys(&r, keys));
    std::string results_path = e2e_user_file(&r, "results.txt");
    for (int i = 0; i < limit * 20 && !e2e_file_exists(results_path); i++)
        if (e2e_wait(&r, 0.05))
            break;
    e2e_wait_frames(&r, 2, limit); // the file is written whole within one frame
    ASSERT_TRUE(e2e_close_window(w));
    ASSERT_TRUE(e2e_wait(&r, 60));
    EXPECT_EQ(r.status, 0);

    std::string results = ts_read_file(results_path);
    const std::string head = "Time=0.00|Laps=1|Track=tinytrack|";
    EXPECT_EQ(results.compare(0, head.size(), head), 0) << results << e2e_log(&r);
    EXPECT_NE(results.find("|    1 |"), std::string::npos) << results; // the robot's one lap
    std::string log = e2e_log(&r);
    EXPECT_TRUE(
        e2e_in_order(log, {" threaded: [yes]\n", "Starting message processing thread\n",
                           "Creating window\n", "Creating OpenGL context\n", "GL_VERSION",
                           "Deallocating track\n", "Setting close flag\n",
                           "Window shutdown complete\n", "Message processing thread done\n"}))
        << log;
    EXPECT_EQ(e2e_stderr(&r), "");
}

} // namespace
