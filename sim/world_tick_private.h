// Pieces of the world tick shared between its files.
#pragma once

// Time trial: notes the completed laps of slots 0 and 1 (-1 = no rider)
// before the contacts; handles a ghost's or the player's finished lap after
// the demo frames.
void world_trial_note(int laps[2]);
void world_trial_after(const int laps[2]);
