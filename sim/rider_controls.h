// Rider controls, setters and setup: the only way code outside the physics
// changes a rider.
//
// Control setters clamp their input (a value that is not a number ends at the
// upper bound) and some are forced to 0 while the rider has fallen off
// (crash timer above 0). The gear shift is edge-triggered: a held input
// changes the gear once and must return to 0 before it shifts again. Setup
// setters clamp the stability values and turn suspension and gearing
// settings into physical values from the bike row. `rider_apply_setup`
// pushes the player's settings, which the game shell keeps in
// `rider_player_settings`, into one rider.
#pragma once

#include <ode/ode.h>

#include "sim/rider.h"

// The player's ride settings as the settings file holds them (sliders 0..100
// unless noted); the game shell keeps this record current.
struct rider_settings {
    float leveling, roll_damping, roll_limit_angle; // angle in degrees
    float roll_limit_factor, steering_damping, steering_strength, max_steering_force;
    int arcade, front_brake_antilock, rear_brake_antilock;
    int stop_wheelies; // choice 0 off, 1 on, 2 front only
    int auto_shift, auto_dab;
    float direct_steering, slow_damping_speed, slow_damping_factor;
    float land_damping_falloff, land_damping_factor, auto_clutch_rpms;
    float brake_torque, rear_brake_torque;
    float max_dab_speed;                                       // mph
    float front_sprocket_adjustment, rear_sprocket_adjustment; // teeth
    float fork_compression_adjustment, fork_rebound_adjustment;
    float fork_spring_rate_adjustment, fork_preload_adjustment, fork_oil_level_adjustment;
    float shock_compression_adjustment, shock_rebound_adjustment;
    float shock_spring_rate_adjustment, shock_preload_adjustment;
    float rider_yspring, rider_zspring, rider_ydamping, rider_zdamping;
    float rider_mass_distribution; // share of the rider on the torso
};

extern rider_settings rider_player_settings;
// Set while the race server forbids arcade steering ("no_arcade").
extern int rider_arcade_forbidden;

// --- control setters: each stores the clamped value ---
void rider_set_throttle(rider *r, float v);    // 0..1, 0 while crashed
void rider_set_clutch(rider *r, float v);      // 0..1
void rider_set_front_brake(rider *r, float v); // 0..1
void rider_set_rear_brake(rider *r, float v);  // 0..1
void rider_set_steer(rider *r, float v);       // -1..1
void rider_set_dab(rider *r, float v);         // 0..1, 0 while crashed
void rider_set_back_up(rider *r, float v);     // 0..1, 0 while crashed
void rider_set_lean(rider *r, float v);        // -1..1, 0 while crashed
// Shift input -1, 0 or +1; 1 when the gear changed.
int rider_shift(rider *r, int input);

// --- setup setters: each stores the clamped value in rider_setup ---
void rider_set_roll_damping(rider *r, float v);         // 0..200
void rider_set_leveling(rider *r, float v);             // 0..200
void rider_set_roll_limit_factor(rider *r, float v);    // 0..64
void rider_set_roll_limit_angle(rider *r, float v);     // 0..pi
void rider_set_steering_damping(rider *r, float v);     // 0..100
void rider_set_steering_strength(rider *r, float v);    // 0..200
void rider_set_max_steering_force(rider *r, float v);   // 0..1000
void rider_set_direct_steering(rider *r, float v);      // 0..1
void rider_set_slow_damping_speed(rider *r, float v);   // 0..100
void rider_set_slow_damping_factor(rider *r, float v);  // 1..10
void rider_set_land_damping_falloff(rider *r, float v); // 0..1
void rider_set_land_damping_factor(rider *r, float v);  // 1..3
void rider_set_auto_clutch_rpms(rider *r, float v);     // 0..5000
void rider_set_brake_torque(rider *r, float v);         // 0..500
void rider_set_rear_brake_torque(rider *r, float v);    // 0..500
void rider_set_max_dab_speed(rider *r, float v);        // 7..dab speed + 15, ft/s

// --- option bits ---
void rider_set_stop_wheelies(rider *r, int mode); // 0 off, 3 on, 2 front only
void rider_set_front_antilock(rider *r, int on);
void rider_set_rear_antilock(rider *r, int on);
void rider_set_auto_shift(rider *r, int on);
void rider_set_auto_dab(rider *r, int on);
void rider_set_arcade(rider *r, int on);

// --- suspension, gearing and mass ---
// Final drive from the row's sprockets plus the adjustments (at least 3 teeth).
void rider_set_sprockets(rider *r, float front_adjust, float rear_adjust);
// Damping factors 0..2 of the row's base; spring, preload, oil 0..1 of the
// row's ranges.
void rider_set_fork(rider *r, float compression, float rebound, float spring, float preload,
                    float oil_level);
void rider_set_shock(rider *r, float compression, float rebound, float spring, float preload);
void rider_set_rider_springs(rider *r, float vertical, float forward); // each 0..1
void rider_set_rider_damping(rider *r, float vertical, float forward); // each 0..1
// Share x of the rider's mass on the torso, the rest on the frame; a share
// outside (0, 1] (a body without mass) keeps the old masses.
void rider_set_mass_distribution(rider *r, float x);
// Pushes rider_player_settings into the rider.
void rider_apply_setup(rider *r);

// --- read accessors ---
// 1 when the run is spoiled and the rider has not finished.
int rider_run_spoiled(const rider *r);
float rider_clutch(const rider *r);
float rider_throttle(const rider *r);
int rider_gear(const rider *r);
dBodyID rider_frame_body(const rider *r);
dBodyID rider_torso_body(const rider *r);
const char *rider_bike_name(const rider *r);
const char *rider_bike_class(const rider *r);
const char *rider_number(const rider *r);
// Name of the skin texture in use, or null when none loaded.
const char *rider_body_texture_name(const rider *r);
const char *rider_head_texture_name(const rider *r);
const char *rider_bike_texture_name(const rider *r);
const char *rider_wheels_texture_name(const rider *r);
