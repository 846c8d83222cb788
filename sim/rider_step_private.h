// Pieces of the rider step shared between its files.
#pragma once

#include "sim/rider.h"

// Steering axis (unit) in the frame body's coordinates.
void rider_steering_axis(const rider *r, float a[3]);
// Lean and steering control (or the arcade controller); nothing while crashed.
void rider_steering_step(rider *r);
// Opposes the front wheel's rotation other than its spin.
void rider_steering_damper(rider *r);
// A one-step angular motor (body, static world) about a world axis.
void rider_world_motor(dBodyID body, const float axis[3], float vel, float fmax);
