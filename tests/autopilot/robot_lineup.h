// Robots on a track's first start gates for headless races (the ride tests
// and the race benchmark), set up by race_reset as the game sets up a race:
// the track loaded by the race set-up, each robot on his start place behind
// the gate and lifted clear of the ground, the Novice lines read, pruned and
// planned, the gate dropping 13 to 15 s in, a race of two laps. The field
// rides one bike with the personalities in turn. Installs the game's wiring
// with the field's roster in place of the game's.
#pragma once

#include <stdio.h>
#include <string.h>

#include "game/rules/cfg.h"
#include "game/rules/race.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "tests/support/ts_wiring.h"

inline race_roster_row robot_lineup_rows[RACE_LINEUP];
inline char robot_lineup_numbers[RACE_LINEUP][8];
inline char robot_lineup_bike[64];

// n robots on bike on the first start gates of track (loaded when it is not
// the loaded one); n = 0 only loads the track. The riders are race set-up's:
// race_free_riders frees them, race_track_free the track.
inline void robot_line_up(const char *track, const char *bike, int n)
{
    static const char *const styles[3] = {"kesh", "vollan", "pell"};
    snprintf(robot_lineup_bike, sizeof robot_lineup_bike, "%s", bike);
    for (int i = 0; i < RACE_LINEUP; i++) {
        snprintf(robot_lineup_numbers[i], sizeof robot_lineup_numbers[i], "%d", 20 + i);
        robot_lineup_rows[i] = {robot_lineup_numbers[i],
                                styles[i % 3],
                                robot_lineup_bike,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr};
    }
    ts_wire({{"race.roster, race.roster_count", "the field rides the one bike asked for",
              [](ts_wiring *w) {
                  w->race.roster = robot_lineup_rows;
                  w->race.roster_count = RACE_LINEUP;
              }}});
    cfg_configured_track_name = track;
    // Robots by number keep the slot order of the personalities.
    static int kinds[TRACK_SLOTS];
    memset(kinds, 0, sizeof kinds);
    for (int s = 0; s < n && s < RACE_LINEUP && s < TRACK_SLOTS; s++)
        kinds[s] = GATE_ROBOT_NUMBER + 20 + s;
    race_reset(kinds, 0, 0, 0, 2, 0);
    // Without any robot set-up puts one on gate 0.
    if (n == 0)
        race_free_riders();
}
