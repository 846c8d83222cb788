// The program given a demo file: a good one plays on its track, a refused
// one (unknown version, a track outside the data folders) starts no race,
// and one whose track is not in the track list races the Track choice.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "e2e_fixture.h"

namespace {

const double limit = 120;

class RaceDemoArgument : public e2e_windowed_test {
protected:
    void SetUp() override
    {
        e2e_windowed_test::SetUp();
        if (!IsSkipped())
            dir = ts_temp_dir("e2e_demo");
    }
    // Starts the game with a demo file of that header and frames x 39 bytes
    // and waits for ready in its log.
    void start_with(const std::string &header, int frames, const char *ready)
    {
        std::string path = dir + "/test.qzdemo";
        e2e_write_file(path, header + std::string((size_t)frames * 39, '\x40'));
        ASSERT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", path}, ready), 0u)
            << e2e_log(&r);
    }
    std::string dir;
};

TEST_F(RaceDemoArgument, PlaysOnItsTrack)
{
    start_with("QZ05 1 0 1 1792\nrabbithill\nkx125||||\n7\n", 256, "MB texture memory used");
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string log = e2e_log(&r);
    EXPECT_NE(log.find("Finished deallocating bikes\n"), std::string::npos);
    EXPECT_EQ(log.find("Demo refused"), std::string::npos);
}

TEST_F(RaceDemoArgument, RefusedDemoStartsNoRace)
{
    struct {
        const char *header, *reason;
    } cases[] = {
        {"QZ06 1 0 1 1792\nrabbithill\nkx125||||\n7\n", "Demo refused: unknown version"},
        {"QZ05 0 0 1 1792\n../../rabbithill\n", "Demo refused: track outside the data folders"},
    };
    for (auto c : cases) {
        e2e_finish(&r);
        e2e_prepare(&r, 1);
        start_with(c.header, 4, c.reason);
        EXPECT_FALSE(e2e_wait(&r, 0.5)); // the title screen stays up
        EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
        EXPECT_EQ(e2e_log(&r).find("MB texture memory used"), std::string::npos) << c.header;
    }
}

TEST_F(RaceDemoArgument, UnlistedTrackRacesTheTrackChoice)
{
    start_with("QZ05 0 0 1 1792\nnotatrack\n", 4,
               "Demo track 'notatrack' is not in the track list");
    ASSERT_TRUE(e2e_wait_log(&r, "MB texture memory used", limit)) << e2e_log(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
}

} // namespace
