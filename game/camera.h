// The shell's cameras: the orbit and chase camera around the viewed rider,
// the free trackside camera, and the ground height they keep clear of.
//
// Angles are radians, lengths feet, speeds feet per second; a rotation is
// three column vectors (x right, y up, z pointing back from the view, so the
// camera looks along -z). The per-step key functions run once per fixed
// step of 1/128 s on the step's control channels.
#pragma once

#include "game/control_channels.h"

struct terrain;

// The free camera; race set-up places it 5 ft above the viewed rider.
struct trackside_camera {
  float position[3];
  float yaw, pitch;            // rad
  float yaw_rate, pitch_rate;  // rad/s
  float speed;                 // ft/s along the view
};

extern trackside_camera camera_trackside;

// The terrain height averaged over a disc of radius r around (x, z), with a
// one-cell soft rim; the grid is clamped at the edges.
float main_camera_ground_height(const terrain *t, float x, float z, float r);

// Orbit keys (viewed rider not local): yaw, distance and height.
void camera_orbit_keys(const control_channel *ch, float *yaw, float *distance, float *height);

// The orbit or chase camera. P: the chase centre in the world; forward: the
// bike frame's forward axis; velocity: the frame's linear velocity. local
// selects the chase camera (rigid: straight behind the bike); otherwise the
// orbit values place it. t may be null (no ground clearance).
void camera_chase_pose(const float P[3], const float forward[3], const float velocity[3], int local, int rigid,
                       float yaw, float distance, float height, const terrain *t, float C[3], float rot[3][3]);

// Trackside keys (viewed rider not local). target: the viewed rider's frame
// position and velocity, or null; with the dab channel held the camera
// turns to follow it.
void camera_trackside_keys(trackside_camera *c, const control_channel *ch, const float *target_pos,
                           const float *target_vel, int paused, const terrain *t);
void camera_trackside_rotation(const trackside_camera *c, float rot[3][3]);
