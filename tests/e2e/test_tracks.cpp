// The track list from fixture data folders: order, long names, none found.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e_run.h"

namespace {

// A data folder with the real game archive and the given files.
std::string fixture(const std::vector<std::pair<std::string, std::string>> &files)
{
    std::string dir = ts_temp_dir("e2e_data");
    e2e_write_file(dir + "/zzzz.vok", ts_read_file(std::string(TRELVANE_DATA_DIR) + "/zzzz.vok"));
    for (const auto &f : files)
        e2e_write_file(dir + "/" + f.first, f.second);
    return dir;
}

// The "dir -> long name" lines of a --debug log, in order.
std::vector<std::string> track_lines(const std::string &log)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        size_t stamp = line.find("] ");
        if (stamp != std::string::npos && line.find(" -> ", stamp) != std::string::npos)
            out.push_back(line.substr(stamp + 2));
    }
    return out;
}

// The window is not needed for the lists, so these runs go without one and
// end at the window's opening.
const std::vector<std::string> no_window = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"};

// Tracks, then demos.
TEST(Tracks, SortedByLongNameIgnoringCase)
{
    std::string data = fixture({{"bravo/terrain.hf", "x"},
                                {"bravo/desc", "apple Track\r\nsecond line\n"},
                                {"alpha/terrain.hf.gz", "x"},
                                {"alpha/desc", "Big Hill\n"},
                                {"charlie/terrain.hf", "x"},
                                {"delta/terrain.hf", "x"},
                                {"delta/desc", ""},
                                {"echo/terrain.png", "x"},
                                {"demos/Fast Lap.qzdemo", "x"},
                                {"demos/notes.txt", "x"}});
    e2e_run r;
    e2e_prepare(&r, 1);
    r.data = data;
    EXPECT_EQ(e2e_run_to_exit(&r, {"--debug"}, no_window), 1);
    std::vector<std::string> want = {"delta -> ", "bravo -> apple Track", "alpha -> Big Hill",
                                     "charlie -> charlie", "demos/Fast Lap.qzdemo -> Fast Lap"};
    EXPECT_EQ(track_lines(e2e_log(&r)), want);
    e2e_finish(&r);
}

TEST(Tracks, NoneFound)
{
    std::string data = fixture({{"notes/readme.txt", "x"}});
    e2e_run r;
    e2e_prepare(&r, 1);
    r.data = data;
    EXPECT_EQ(e2e_run_to_exit(&r, {}, no_window), 1);
    EXPECT_EQ(e2e_stderr(&r), "No tracks found\n");
    // A start-up failure ends through the orderly shutdown, as every later one does.
    EXPECT_NE(e2e_log(&r).find("Deallocating bikes"), std::string::npos);
    e2e_finish(&r);
}

} // namespace
