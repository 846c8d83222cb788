// Bike setup: the 49 settings that describe the player's rider (bike model,
// name, number, skins, stability, assists, brakes, gearing, suspension and
// rider balance), and the setup files.
//
// The setup is one block of "key=value\n" lines in a fixed order, written
// inside "@config" and, on request, as a file of its own under "@setups/".
// Reading applies one key at a time. Two keys act on the ones after them:
// "bike" rebuilds the Bike Graphics list for the model and resets it to
// "default", and "stability" re-applies the stability preset, so a block read
// in its own order restores the graphics and the advanced stability values
// written after them. Old bike names ("crf250") are read as their current
// models. Main thread only.
#pragma once

#include "game/rules/cfg.h"

struct rider;

enum {
    SETUP_KEYS = 49,
    SETUP_NAME_CAP = 63,
    SETUP_NUMBER_CAP = 3,
    SETUP_STABILITY_ROWS = 12,
    SETUP_STABILITY_POINTS = 6, // at Stability 0, 20, 40, 60, 80, 100
    SETUP_FILE_NAME_MAX = 200,  // longest setup file name accepted
};

// --- the settings, in block order ---
extern setting_choice setup_bike; // the 33 models of skin_bike_models
extern setting_text setup_name, setup_number;
extern setting_choice setup_rider_texture, setup_head_texture;
extern setting_choice setup_bike_texture, setup_wheel_texture;
extern setting_slider setup_stability;
// the twelve advanced stability settings, set by the preset
extern setting_slider setup_leveling, setup_roll_damping, setup_roll_limit_angle;
extern setting_slider setup_roll_limit_factor, setup_steering_damping;
extern setting_slider setup_steering_strength, setup_max_steering_force;
extern setting_slider setup_direct_steering, setup_slow_damping_speed;
extern setting_slider setup_slow_damping_factor, setup_land_damping_falloff;
extern setting_slider setup_land_damping_factor;
extern setting_choice setup_arcade;                        // No, Yes
extern setting_choice setup_front_brake, setup_rear_brake; // Normal, Antilock
extern setting_choice setup_stop_wheelies;                 // No, Yes, Front Only
extern setting_choice setup_auto_shift, setup_auto_dab, setup_sticky_dab;
extern setting_choice setup_reverse_steering, setup_lean_indicator;
extern setting_slider setup_auto_clutch_rpms, setup_brake_torque, setup_rear_brake_torque;
extern setting_slider setup_max_dab_speed; // mph
extern setting_slider setup_front_sprocket_adjustment, setup_rear_sprocket_adjustment;
extern setting_slider setup_fork_compression_adjustment, setup_fork_rebound_adjustment;
extern setting_slider setup_fork_spring_rate_adjustment, setup_fork_preload_adjustment;
extern setting_slider setup_fork_oil_level_adjustment;
extern setting_slider setup_shock_compression_adjustment, setup_shock_rebound_adjustment;
extern setting_slider setup_shock_spring_rate_adjustment, setup_shock_preload_adjustment;
extern setting_slider setup_rider_yspring, setup_rider_ydamping;
extern setting_slider setup_rider_zspring, setup_rider_zdamping;
extern setting_slider setup_rider_mass_distribution;

// The twelve advanced stability settings (rows, from Leveling to Landing
// Damping Factor) at the six Stability points.
extern const float setup_stability_preset[SETUP_STABILITY_ROWS][SETUP_STABILITY_POINTS];

// --- start-up ---
// Builds the four skin lists (bike graphics for the current bike) and makes
// them the skin choices' entries.
void setup_skin_lists_build(void);
// Rebuilds the Bike Graphics list for the current bike and selects
// "default"; called whenever the bike is set.
void setup_bike_changed(void);

// --- values ---
// Sets the twelve advanced stability settings from the preset for
// stability 0..100 (clamped), interpolating between the points.
void setup_apply_stability(int stability);
// Applies one setup line; 1 when key is a setup key (the value applied, or
// refused with a warning), 0 when it is not.
int setup_read_key(const char *key, const char *value);
// As setup_read_key, telling the two outcomes of a setup key apart: 1 the
// value was applied, 0 it was refused (warning logged), -1 not a setup key.
int setup_apply_key(const char *key, const char *value);
// Writes the block to an open stream; 1, or 0 when a write failed.
int setup_write(stream *s);

// --- the player's rider ---
// Copies the current setup settings into rider_player_settings, the record
// the simulation's rider_apply_setup reads.
void setup_fill_rider_settings(void);
// Pushes the current setup settings into the player's rider r.
void setup_apply_to_rider(rider *r);

// --- setup files ("@setups/" + name, no extension added) ---
// 1 when name is usable as a setup file name: not empty, at most
// SETUP_FILE_NAME_MAX characters, no folder separators, not "." or "..".
int setup_file_name_ok(const char *name);
// Writes the block to the file through a temporary file and a rename; 1
// saved, 0 failed (logged; a previous file stays).
int setup_file_write(const char *name);
// Applies every setup line of the file; other keys are ignored. 1 when the
// file was read, 0 when the name is refused or the file does not open.
int setup_file_read(const char *name);
