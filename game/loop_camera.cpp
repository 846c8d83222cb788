// Camera mode rules, the choice of the viewed rider among the standings and
// the warp line-up rotation.
#include "game/loop.h"

// Small rules without state of their own, working only on what the caller passes in. camera_choose
// runs its checks in order and a later one wins, so a missing track gives the title camera
// whatever came before.
int camera_choose(int mode, int track_loaded, int have_viewed, int viewed_local) {
  if (track_loaded && mode == CAMERA_TITLE)
    mode = CAMERA_RIDER;
  if (viewed_local && mode != CAMERA_EDITOR && (mode == CAMERA_TRACKSIDE || mode == CAMERA_TITLE))
    mode = CAMERA_RIDER;
  if (!have_viewed)
    mode = CAMERA_TRACKSIDE;
  if (!track_loaded)
    mode = CAMERA_TITLE;
  return mode;
}

int camera_cycle(int mode, int editor) {
  switch (mode) {
  case CAMERA_RIDER: return editor ? CAMERA_EDITOR : CAMERA_ORBIT;
  case CAMERA_EDITOR: return CAMERA_ORBIT;
  case CAMERA_ORBIT: return CAMERA_TRACKSIDE;
  case CAMERA_TRACKSIDE: return CAMERA_RIDER;
  default: return mode;
  }
}

int standings_neighbour(int i, int count, int dir) {
  if (count <= 0)
    return -1;
  // From i = count, either direction lands on the last entry.
  int j = dir < 0 ? i - 1 : i + 1;
  if (j < 0)
    j = 0;
  if (j > count - 1)
    j = count - 1;
  return j;
}

void loop_rotate_gate_kinds(int *kinds, int n) {
  if (n <= 1)
    return;
  int last = kinds[n - 1];
  // Runs from the end so each kind is read before it is overwritten: 1, 2, 3 becomes 3, 1, 2.
  for (int i = n - 1; i > 0; i--)
    kinds[i] = kinds[i - 1];
  kinds[0] = last;
}
