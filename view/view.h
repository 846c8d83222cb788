// Race view: the cameras that end in one scene render per frame.
//
// The first-person camera puts the eye on the viewed rider's torso; the
// orbit camera circles a rider someone else rides, the chase camera follows
// the local player's bike; the trackside camera is a free camera flown by
// the controls; the title view shows the title screen. `view_render` picks
// the camera by mode and draws the frame's 3D view; the game shell calls it
// once per frame after setting the window size and the scene inputs.
#pragma once

#include <ode/ode.h>

#include "view/scene.h"

struct rider;
struct terrain;

// Camera modes (as the frame loop numbers them).
enum {
    VIEW_CAMERA_RIDER = 0,
    VIEW_CAMERA_EDITOR = 2,
    VIEW_CAMERA_ORBIT = 3,
    VIEW_CAMERA_TRACKSIDE = 4,
    VIEW_CAMERA_TITLE = 5,
};

// The free camera of mode 4. Radians, radians per second, feet per second.
struct trackside_camera {
    float position[3];
    float yaw, pitch;
    float yaw_rate, pitch_rate;
    float speed;
};

// What one frame's view needs from the frame loop.
struct view_request {
    int camera_mode;
    int viewed_slot;  // -1 none
    int viewed_local; // the viewed slot is the local player's
    float orbit_yaw, orbit_distance, orbit_height;
    float chase_centre[3]; // in the bike frame body's axes
    int width, height;     // window client size in pixels
};

// The control channels a camera reads per step (0..1, steer -1..1).
struct view_controls {
    float steer, throttle, front_brake, shift, dab;
    int paused;
};

extern trackside_camera view_trackside;

// --- per frame ---

// Draws the 3D view of the request's camera mode. 1 when a view was drawn,
// 0 for the editor mode (the editor draws its own) or when the mode needs a
// viewed rider that is missing (nothing drawn).
int view_render(const view_request *v);

// The first-person view from the torso body; draws the whole scene.
void camera_first_person_view(dBodyID torso, int viewer_slot);
// The eye position and rotation of the first-person view at eye height
// 0..1, tilted down by angle_deg; for tests and the orientation print.
void camera_first_person_eye(dBodyID torso, float height, float angle_deg, float eye[3],
                             float rotation[9]);
// The orbit (local = 0) or chase (local = 1) camera around rider r; draws.
void camera_orbit_view(const rider *r, int local, float yaw, float distance, float height,
                       const float chase_centre[3]);
// The orbit/chase camera's position and rotation without drawing.
void camera_orbit_place(const rider *r, int local, float yaw, float distance, float height,
                        const float chase_centre[3], float eye[3], float rotation[9]);
// The trackside camera's view; draws.
void camera_trackside_view(const trackside_camera *c);
// Its rotation: columns right, up, backward from yaw and pitch.
void camera_trackside_rotation(float yaw, float pitch, float rotation[9]);

// --- per fixed step ---

// Orbit controls: yaw by steer, distance by throttle and front brake,
// height by the shift channel.
void camera_orbit_keys(const view_controls *k, float *yaw, float *distance, float *height);
// Trackside controls: turning (aimed at the viewed rider r while dab is
// held, r may be null), flying, kept above the ground.
void camera_trackside_keys(trackside_camera *c, const view_controls *k, const rider *r);

// --- queries ---

// The terrain height averaged over a disc of radius r around (x, z), with
// a one-cell soft edge.
float ground_disc_height(const terrain *t, float x, float z, float r);
