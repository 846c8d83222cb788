// A race on the builder's own tracks for the builder's tests: a fresh
// per-user folder over the built data, the game's wiring and its race
// set-up, and the gate kinds a test asks for.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/fs.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "sim/sim.h"
#include "terrain/track.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_wiring.h"

// The tracks the builder ships.
inline const char *const db_built_tracks[] = {"rabbithill", "tinytrack"};

class BuiltRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ts_folders folders;
        ASSERT_TRUE(ts_folders_open(&folders, "race", TRELVANE_BINARY_DIR "/data"));
        home = folders.home;
        setenv("WENK_LOGFILE", (home + "/log.txt").c_str(), 1);
        fs_shutdown();
        ASSERT_EQ(sim_open(), 1);
        ts_wire();
        demo_choose(nullptr);
        sim_state.tick = 0;
    }
    void TearDown() override
    {
        race_free_riders();
        if (race.loaded)
            race_track_free();
        sim_close();
        ts_wire();
        cfg_configured_track_name = "rabbithill";
        fs_shutdown();
    }
    // A race on track with kind(gate) on every start gate.
    void race_on(const char *track, int (*kind)(int gate))
    {
        cfg_configured_track_name = track;
        static int kinds[TRACK_SLOTS];
        for (int g = 0; g < TRACK_SLOTS; g++)
            kinds[g] = 0;
        // The gate count is known once the track is loaded: a first reset
        // loads it.
        if (!race.loaded || strcmp(race.track_dir, track) != 0)
            race_reset(kinds, 0, 0, 0, 1, 0);
        ASSERT_TRUE(race.loaded) << track;
        for (int g = 0; g < current_track.start_gate_count; g++)
            kinds[g] = kind(g);
        race_reset(kinds, 0, 0, 0, 1, 0);
    }
    std::string home;
};
