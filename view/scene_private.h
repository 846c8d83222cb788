// Pieces of the scene shared by the view's own files (not for other modules).
#pragma once

#include "view/scene.h"

struct rider;

// Draws the riders of one pass: opaque ones (faded_pass 0) or the faded
// ones with the draw alpha set to their fade (faded_pass 1).
void scene_draw_riders(const float fade[TRACK_SLOTS], int viewer_slot, const float eye[3],
                       int faded_pass);
// The rider's bike and body models each on its own body.
void scene_draw_rider_bodies(rider *r, int view_mode, const float eye[3]);
// Sorts and draws the billboards for the camera.
void scene_draw_billboards(const float eye[3], const float rotation[9]);
