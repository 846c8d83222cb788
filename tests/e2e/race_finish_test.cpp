// Whole races of robots on the small built track, started from the New Race
// menu as a player does, run to their finish: the results file and the
// same race twice.
#include <gtest/gtest.h>

#include <regex.h>
#include <signal.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace {

const double limit = 240;

// The per-user settings: a window, the small track and the given gates'
// kinds (every other gate empty).
std::string race_config(const std::vector<int> &robot_gates)
{
    std::string c = "video_mode=Windowed\ntrack=tinytrack\n";
    char line[64];
    for (int i = 0; i < 40; i++) {
        int robot = 0;
        for (int g : robot_gates)
            robot |= g == i;
        snprintf(line, sizeof line, "slot%02d=%s\n", i, robot ? "Robot" : "Empty");
        c += line;
    }
    return c;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t n; (n = text.find("\r\n", at)) != std::string::npos; at = n + 2)
        out.push_back(text.substr(at, n - at));
    if (at < text.size())
        out.push_back(text.substr(at) + "<unterminated>");
    return out;
}

int matches(const std::string &line, const char *pattern)
{
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0)
        return 0;
    int ok = regexec(&re, line.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return ok;
}

// The results without the calendar time of the first line.
std::string without_date(const std::string &results)
{
    size_t d = results.find("|Date=");
    size_t end = results.find("\r\n");
    if (d == std::string::npos || end == std::string::npos || d > end)
        return results;
    return results.substr(0, d) + results.substr(end);
}

class RaceFinish : public e2e_test {
protected:
    void TearDown() override
    {
        for (e2e_run &r : runs)
            e2e_finish(&r);
        e2e_test::TearDown();
    }
    // Starts the program with pacing, sets one lap in the New Race menu,
    // starts the race and returns "@results.txt" once it was written ("" when
    // not within the limit).
    std::string race(const std::vector<int> &robot_gates, const std::vector<std::string> &pacing)
    {
        runs.emplace_back();
        e2e_run *r = &runs.back();
        e2e_prepare(r, 1);
        e2e_write_file(r->home + "/Trelvane/config", race_config(robot_gates));
        std::vector<std::string> args = {"--width", "64", "--height", "48", "--nosound"};
        args.insert(args.end(), pacing.begin(), pacing.end());
        // The main menu opens once the window has its GL context.
        if (!e2e_launch(r, args, "GL_VERSION")) {
            ADD_FAILURE() << e2e_log(r);
            return "";
        }
        // Main menu: New Race. New Race: down to Laps, 5 -> 1, up to Start.
        std::vector<std::string> keys = {"Return"};
        keys.insert(keys.end(), 6, "Down");
        keys.insert(keys.end(), 4, "Left");
        keys.insert(keys.end(), 5, "Up");
        keys.push_back("Return");
        EXPECT_TRUE(e2e_keys(r, keys));
        // The file is put in place whole; under warp the next race soon writes
        // its own, so the first one is read the moment it appears.
        std::string path = r->home + "/Trelvane/results.txt";
        for (int i = 0; i < limit * 100 && !e2e_file_exists(path); i++)
            if (e2e_wait(r, 0.01))
                break;
        std::string results = ts_read_file(path);
        EXPECT_EQ(e2e_stop(r, SIGTERM), 0) << e2e_stderr(r);
        EXPECT_FALSE(results.empty()) << e2e_log(r);
        return results;
    }
    std::vector<e2e_run> runs;
};

TEST_F(RaceFinish, SeveralRobotsFinishAndTheResultsFileListsThem)
{
    std::string results = race({16, 18, 20}, {"--lock-fps", "8"});
    std::vector<std::string> lines = split_lines(results);
    ASSERT_GE(lines.size(), 3u + 3 * 3) << results;
    EXPECT_TRUE(matches(lines[0], "^Time=0\\.00\\|Laps=1\\|Track=tinytrack\\|Date=[0-9]+$"))
        << lines[0];
    EXPECT_EQ(lines[1], " No. |         Bike | Laps | Total Time | BLap |  Best Time");
    // Three finished riders, one lap each, no best lap with a single lap.
    for (int i = 2; i < 5; i++)
        EXPECT_TRUE(matches(lines[i], "^ {1,3}[0-9]+ \\| .+ \\|    1 \\| "
                                      "+[0-9]+:[0-5][0-9]\\.[0-9]{3} \\|    0 \\|   0:00\\.000$"))
            << lines[i];
    // Then each rider's gates: a blank line, the count, the first lap's times.
    size_t at = 5;
    for (int k = 0; k < 3; k++) {
        ASSERT_LT(at + 2, lines.size()) << results;
        EXPECT_EQ(lines[at], "");
        ASSERT_TRUE(matches(lines[at + 1], "^[1-9][0-9]*$")) << lines[at + 1];
        int gates = atoi(lines[at + 1].c_str());
        EXPECT_TRUE(
            matches(lines[at + 2], "^( *-?[0-9]+(\\.[0-9]{3})?)( +-?[0-9]+(\\.[0-9]{3})?)*$"))
            << lines[at + 2];
        EXPECT_EQ(lines[at + 2].size() % 9, 8u) << lines[at + 2];
        EXPECT_EQ((int)(lines[at + 2].size() + 1) / 9, gates) << lines[at + 2];
        at += 3;
    }
    EXPECT_EQ(at, lines.size()) << results;
}

TEST_F(RaceFinish, TheSameRaceTwiceGivesTheSameResults)
{
    // Under warp the next race starts as soon as the leader has finished, so
    // the race that is run to its results here is one robot's.
    std::string first = race({19}, {"--warp"});
    std::string second = race({19}, {"--warp"});
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(without_date(first), without_date(second));
}

} // namespace

namespace {

TEST_F(RaceFinish, WarpAndLockedFramesGiveTheSameRace)
{
    // The race advances in fixed steps whatever the frames do: 100 steps a
    // frame under warp, 16 under a locked 8 frames a second.
    std::string warped = race({19}, {"--warp"});
    std::string paced = race({19}, {"--lock-fps", "8"});
    ASSERT_FALSE(warped.empty());
    EXPECT_EQ(without_date(warped), without_date(paced));
}

} // namespace
