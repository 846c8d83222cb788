// The frame loop's side of the race: the first race at start-up, the local
// rider's controls and the view keys, the warp restart.
#pragma once

struct rider;

// Opens a demo file argument (its track becomes the start track), empties
// the 160 slots and the standings, puts one robot on the first gate when no
// demo plays and, with a start track, starts the first race.
void loop_race_start(const char *demo_arg);
// One step's riding: time-trial abort, the local rider's controls, or the
// orbit and trackside camera keys while watching someone else.
void loop_race_ride(void);
// Previous (-1) or next (+1) rider in the standings, when allowed.
void loop_race_neighbour(int dir);
// With --warp: a finished race restarts with the line-up one gate on.
void loop_race_warp_restart(void);
// Tab out of the editor: the terrain detail catches up and every rider is
// lifted clear of the edited ground.
void loop_race_leave_editor(void);
