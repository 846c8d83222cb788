// A small flat track in temporary search folders, listed as the game lists
// its tracks, the physics world and a four-row robot roster, on the game's
// wiring, for race set-up and demo tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/fs.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "game/shell/shell_run.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_wiring.h"

// Four start gates at z = 200 facing -z; three timing gates per lap.
inline const char *race_test_gates =
    "startinggate:\n"
    "[ 100 0 200 ] 0\n[ 105 0 200 ] 0\n[ 110 0 200 ] 0\n[ 115 0 200 ] 0\n"
    "checkpoints:\n"
    "10 [ 100 0 150 ] [ 0 0 -1 ]\n"
    "10 [ 100 0 100 ] [ 0 0 -1 ]\n"
    "10 [ 150 0 100 ] [ 1 0 0 ]\n"
    "firstlap:\n0 1 2\nnormallap:\n0 1 2\n";

// Two 125s and two 250s with distinct numbers. Tests count on this: a third request for a 125 has
// to fall back to a 250, and a fifth robot finds no row left.
inline const race_roster_row race_test_roster[] = {
    {"20", "vollan", "kx125", nullptr, nullptr, nullptr, nullptr},
    {"21", "vollan", "yz125", nullptr, nullptr, nullptr, nullptr},
    {"40", "kesh", "crf250", nullptr, nullptr, nullptr, nullptr},
    {"41", "kesh", "kx250f", nullptr, nullptr, nullptr, nullptr},
};

// The roster above in place of the game's field.
inline const ts_override race_test_small_roster = {
    "race.roster, race.roster_count", "four robots of known bikes in place of the game's field",
    [](ts_wiring *w) {
        w->race.roster = race_test_roster;
        // Must equal the number of rows in race_test_roster.
        w->race.roster_count = 4;
    }};

// Builds the track's files, opens the simulation and leaves a track that race_with can load. A
// derived fixture that overrides SetUp or TearDown must call these as well.
struct RaceTrack : ::testing::Test {
    std::string root;
    int kinds[TRACK_SLOTS] = {};
    const char *track_setting = cfg_configured_track_name; // put back at the end

    void SetUp() override
    {
        ts_folders folders;
        ASSERT_TRUE(ts_folders_open(&folders, "race", nullptr));
        root = folders.home;
        mkdir((root + "/data/tk").c_str(), 0755);
        fs_shutdown();
        write("data/tk/terrain.hf", flat_heights());
        write("data/tk/timing_gates", race_test_gates);
        // A binary PPM: the header, then 65 x 65 x 3 bytes of mid grey.
        write("data/tk/shadingx2.ppm", "P6\n65 65\n255\n" + std::string(65 * 65 * 3, '\x80'));
        write("data/tk/texturelist", "dirt.png\n");
        write("data/tk/tilemap", std::string(32 * 32, '\0'));
        ASSERT_EQ(sim_open(), 1);
        // The track is listed once its files exist, and chosen by name after that.
        ts_list_tracks({"tk"});
        ts_wire({race_test_small_roster});
        cfg_configured_track_name = "tk";
        demo_choose(nullptr);
        // The line-up depends on the tick at which a race is set up, so each test starts from the
        // same one.
        sim_state.tick = 0;
    }
    void TearDown() override
    {
        // Demos are closed and riders freed while the simulation is still open, since the riders'
        // bodies live in its physics world.
        demo_playback_close();
        demo_record_close();
        race_free_riders();
        // After a failed load there is no track to free.
        if (race.loaded)
            race_track_free();
        sim_close();
        fs_shutdown();
        cfg_configured_track_name = track_setting;
    }
    void write(const std::string &name, const std::string &bytes)
    {
        ASSERT_TRUE(ts_write_file(root + "/" + name, bytes));
    }
    // 65 x 65 samples 4 ft apart, all at height 0 (a 256 ft square).
    static std::string flat_heights()
    {
        std::string s = "5 4 0 10 :";
        // Two zero bytes per sample, 65 x 65 x 2 = 8450 in all, appended by count because a
        // literal would end at the first zero.
        s.append((size_t)65 * 65 * 2, '\0');
        return s;
    }
    // Takes pairs of slot and gate kind. Earlier kinds are cleared first, so slots not named are
    // empty even on a second call; length 0 leaves a race by laps alone.
    void race_with(std::initializer_list<std::pair<int, int>> gates, int record = 0, int laps = 1)
    {
        memset(kinds, 0, sizeof kinds);
        for (auto g : gates)
            kinds[g.first] = g.second;
        race_reset(kinds, 0, record, 0, laps, 0);
    }
    int riders() const
    {
        int n = 0;
        for (int i = 0; i < TRACK_SLOTS; i++)
            n += race_rider(i) != nullptr;
        return n;
    }
    // The slot must hold a rider. The pointer leads into the physics body, so it follows the rider
    // and is dead once a new race frees him.
    static const dReal *frame_pos(int slot)
    {
        return dBodyGetPosition(race_rider(slot)->rider_bodies[RIDER_FRAME]);
    }
    // Gives -1 for a missing file, which keeps it apart from an empty one.
    long file_size(const std::string &name)
    {
        struct stat st;
        return stat((root + "/" + name).c_str(), &st) == 0 ? (long)st.st_size : -1;
    }
};
