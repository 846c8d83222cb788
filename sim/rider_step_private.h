// Pieces of the rider step shared between its files.
#pragma once

#include "sim/rider.h"

// Steering axis (unit) in the frame body's coordinates.
void rider_steering_axis(const rider *r, float a[3]);
// Lean and steering control (or the arcade controller); nothing while crashed.
void rider_steering_step(rider *r);
// The lean controller's level and roll-damping terms together, for the
// frame's roll rate wz (frame axes), roll and speed: land damping on the
// damping (then decaying toward 1), both eased at slow speed, the damping
// raised past the roll limit while the lean grows.
float rider_lean_correction(const rider_setup *s, float wz, float roll, float speed,
                            float *land_damping);
// Opposes the front wheel's rotation other than its spin.
void rider_steering_damper(rider *r);
// A one-step angular motor (body, static world) about a world axis.
void rider_world_motor(dBodyID body, const float axis[3], float vel, float fmax);
