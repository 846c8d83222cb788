// Dab, crash recovery and free feet: the pieces of the rider step that deal
// with the rider's feet.
//
// With the dab control up a slow or leaning rider puts a foot down, modelled
// as forces on the frame that push the bike upright and, with auto_dab, a yaw
// motor pivoting a stopped bike toward the auto pilot's line. While the crash
// timer runs down three soft tethers pull the torso back to its seat and one
// foot walks back to its peg. While crashed the feet are point masses with
// gravity, the ground and leg-length limits. The dab blend (how far the
// foot-down pose is shown) rises by 8 per second while dabbing or crashed and
// falls by 4 per second always.
#pragma once

#include <ode/ode.h>

#include "sim/rider.h"

// The dab for one tick (after the drivetrain in the rider step).
void rider_dab_step(rider *r);
// One tick of crash recovery (while the crash timer is below 512).
void rider_crash_recovery(rider *r);
// Relaxes the dab blend; while crashed, moves the free feet.
void rider_feet_step(rider *r);
// Keeps a foot within leg length of the body's hip point (body frame).
void rider_foot_leg_constraint(dBodyID body, const float hip[3], float leg, float foot[3],
                               float vel[3]);
// Keeps a foot on the positive side of the plane (world point and unit normal).
void rider_foot_plane_constraint(dBodyID body, const float point[3], const float normal[3],
                                 float foot[3], float vel[3]);
