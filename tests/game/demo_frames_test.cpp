// The demo frames of the world tick as the game wires them: the recording
// takes every tick's frame, and a replayed rider plays them back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "game/rules/demo.h"
#include "sim/bikestate.h"
#include "sim/rider_controls.h"
#include "tests/sim/world_tick_fixture.h"

TEST_F(World, DemoFramesRecordAndPlayBack)
{
    std::string path = dir + "/demo.bin";
    rider *robot = add(0, WORLD_KIND_ROBOT, 500, 500);
    rider_set_throttle(robot, 1);
    demo_io.record = fs_open(path.c_str(), "wb");
    ASSERT_NE(demo_io.record, nullptr);
    std::vector<uint8_t> recorded;
    for (int i = 0; i < 64; i++) {
        world_tick();
        uint8_t s[BIKESTATE_SIZE];
        bikestate_pack(robot, s);
        recorded.insert(recorded.end(), s, s + BIKESTATE_SIZE);
    }
    ASSERT_EQ(fs_close(demo_io.record), 1);
    demo_io.record = nullptr;

    // Played into a replayed rider; the recorded count claims far more
    // riders than there are records.
    world_state.slot_kinds[0] = WORLD_KIND_REPLAY;
    rider *ghost = add(1, WORLD_KIND_REPLAY, 100, 100);
    demo_io.play = fs_open(path.c_str(), "rb");
    ASSERT_NE(demo_io.play, nullptr);
    demo_io.version = BIKESTATE_VERSION;
    demo_io.riders = 1;
    std::vector<uint8_t> played;
    for (int i = 0; i < 64; i++) {
        world_tick();
        uint8_t s[BIKESTATE_SIZE];
        bikestate_pack(robot, s); // slot 0 is served first
        played.insert(played.end(), s, s + BIKESTATE_SIZE);
    }
    ASSERT_EQ(played.size(), recorded.size());
    // Replaying re-encodes the decoded pose: each field within one step.
    static const struct {
        int at, bytes;
    } fields[] = {
        {0, 3},  {3, 3},  {6, 3},  {9, 2},  {11, 2}, {13, 2}, {15, 2}, {17, 1}, {18, 1}, {19, 1},
        {20, 2}, {22, 2}, {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2}, {34, 1}, {35, 1}, {37, 2},
    };
    for (size_t base = 0; base < played.size(); base += BIKESTATE_SIZE) {
        for (auto &f : fields) {
            long a = 0, b = 0;
            for (int k = f.bytes - 1; k >= 0; k--) {
                a = a << 8 | recorded[base + f.at + k];
                b = b << 8 | played[base + f.at + k];
            }
            EXPECT_LE(labs(a - b), 1) << "frame " << base / BIKESTATE_SIZE << " byte " << f.at;
        }
        EXPECT_EQ(played[base + BIKESTATE_CONTROL], recorded[base + BIKESTATE_CONTROL]);
    }
    (void)ghost;
    demo_io.riders = 1 << 30;
    world_tick(); // at the end of the file: returns at once
    fs_close(demo_io.play);
    demo_io.play = nullptr;
}

// A frame's record is the packed state of the demo's version.
TEST(DemoFrames, RecordSizeFollowsTheVersion)
{
    const struct {
        int version, size;
    } rows[] = {{4, 26}, {5, 39}, {3, 0}, {6, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(demo_rider_frame_size(r.version), r.size) << "version " << r.version;
}
