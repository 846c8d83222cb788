// Camera mode rules (VIEW_CAMERA_* of view/view.h) and the choice of the
// viewed rider among the standings with the previous and next rider keys.
#pragma once

// The mode a frame uses, from the previous mode and what exists.
int camera_choose(int mode, int track_loaded, int have_viewed, int viewed_local);
// Tab: 0 -> 3 (or 2 in the editor), 3 -> 4, 4 -> 0, 2 -> 3, 5 stays.
int camera_cycle(int mode, int editor);

// Previous/next rider: the standings index to view from index i of count
// (i = count when the viewed slot is not in the standings).
int standings_neighbour(int i, int count, int dir);
