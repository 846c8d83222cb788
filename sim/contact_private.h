// Helpers shared by the contact routines only.
#pragma once

#include "sim/contact.h"
#include "sim/rider_private.h"

enum {
    CONTACT_MODE_SOFT = dContactSoftERP | dContactSoftCFM,                           // 0x18
    CONTACT_MODE_GROUND = dContactApprox1_1 | dContactApprox1_2 | CONTACT_MODE_SOFT, // 0x3018
};

#define CONTACT_EPS 9.536743e-07f // 2^-20

// Cell window of a body of horizontal reach rho at (x, z); empty (t1 < t0)
// for a body a terrain's width or more beyond the edge, or not finite.
struct contact_window {
    int t0, t1, u0, u1; // inclusive cell ranges
};
void contact_window_of(const terrain *t, float x, float z, float rho, contact_window *w);
// 1 when every height sample of the cells within rho of (x, z) lies below
// y: no triangle there reaches up to y (a quick rejection before the
// triangle tests); 1 also for an empty window.
int contact_ground_below(const terrain *t, float x, float z, float rho, float y);
// The two triangles of cell (t, u), nine floats each, in their vertex order.
void contact_cell_triangles(const terrain *t, int cx, int cz, float tri1[9], float tri2[9]);
// Turns a downward normal sideways (or straight up) and normalises it.
void contact_repair_normal(float n[3]);
// Creates a contact joint from single-precision geometry, attached to (b1,
// b2); null when a value is not finite (nothing reaches ODE then).
dJointID contact_make(int mode, float mu, float kp, float kd, const float pos[3],
                      const float normal[3], float depth, const float *fdir1, dBodyID b1,
                      dBodyID b2);
