// Runs with a race on the built default track: the first race from
// --track, video frames on standard output, and a reader that goes away.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include "e2e_fixture.h"

namespace {

// Starts the game straight into a race in a 64 x 48 window and checks the raw video and audio it
// puts out. The tests wait on a log text through e2e_launch, let the game run for a while and end
// it with SIGTERM. Sizes are checked after that end, as output read in the middle of a write may
// stop inside a frame or block.
const double limit = 120;

class Race : public e2e_windowed_test {};

TEST_F(Race, TrackOptionStartsTheFirstRaceAndVideoFramesFollow)
{
    ASSERT_NE(e2e_launch(&r,
                         {"--width", "64", "--height", "48", "--track", "rabbithill",
                          "--record-video", "--lock-fps", "30"},
                         "MB texture memory used"),
              0u)
        << e2e_log(&r);
    // A few frames after the race is shown.
    std::string out;
    // Waits for 3 * 9231 = 27693 bytes, just over three frames of 9229, for at most about 100
    // seconds.
    for (int i = 0; i < 2000 && out.size() < 3 * (15 + 64 * 48 * 3); i++) {
        e2e_wait(&r, 0.05);
        out = ts_read_file(r.out_path);
    }
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    // Read again, as the game may have written more between the last poll and its end.
    out = ts_read_file(r.out_path);
    const std::string header = "P6\n64 48\n255\n";
    // 13 header bytes and 9216 of pixels make 9229.
    size_t frame = header.size() + 64 * 48 * 3;
    ASSERT_GE(out.size(), frame);
    // A remainder would mean a frame cut off by the shutdown or other text mixed into the stream.
    EXPECT_EQ(out.size() % frame, 0u);
    for (size_t at = 0; at < out.size(); at += frame)
        ASSERT_EQ(out.compare(at, header.size(), header), 0) << at;
    EXPECT_NE(e2e_log(&r).find("Deallocating track\n"), std::string::npos);
}

TEST_F(Race, ClosedStandardOutputStopsTheVideoNotTheGame)
{
    r.stdout_closed = 1;
    ASSERT_NE(
        e2e_launch(&r,
                   {"--width", "64", "--height", "48", "--track", "rabbithill", "--record-video"},
                   "no more video frames"),
        0u)
        << e2e_log(&r);
    ASSERT_FALSE(e2e_wait(&r, 0.5)); // still running
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string log = e2e_log(&r);
    // The launch waited for this text, so first is a real position and the search after it looks
    // for a repeat.
    size_t first = log.find("no more video frames");
    EXPECT_EQ(log.find("no more video frames", first + 1), std::string::npos);
    EXPECT_NE(log.find("Window shutdown complete\n"), std::string::npos);
}

TEST_F(Race, RecordedAudioIsOneBlockPerStep)
{
    std::string audio = r.home + "/audio.raw";
    ASSERT_NE(e2e_launch(&r,
                         {"--width", "64", "--height", "48", "--track", "rabbithill",
                          "--record-audio", audio},
                         "MB texture memory used"),
              0u)
        << e2e_log(&r);
    for (int i = 0; i < 2000 && ts_read_file(audio).size() < 10 * 1380; i++)
        e2e_wait(&r, 0.05);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string bytes = ts_read_file(audio);
    ASSERT_GE(bytes.size(), 1380u);
    EXPECT_EQ(bytes.size() % 1380, 0u); // 690 stereo sample frames of one byte per step
}

} // namespace
